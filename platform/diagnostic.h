#pragma once
// The program's word about its surroundings, for whoever started it: one
// line on standard error, "velmorax: " and the text. What the magazine
// itself says goes to its console instead.

#include <string_view>

namespace vmx::platform {

void Diagnose(std::string_view text);

}  // namespace vmx::platform
