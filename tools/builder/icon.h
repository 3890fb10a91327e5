#pragma once
// The desktop icon: the title picture, cut to a square and scaled down.

#include <string>

namespace vmx::tools {

// Writes a size x size RGB PNG made from the middle square of the indexed PNG.
void WriteIcon(const std::string& picture, int size, const std::string& out);

}  // namespace vmx::tools
