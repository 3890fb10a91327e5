#pragma once
// What the program says about itself for --help and --version.

#include <string>

namespace vmx::driver {

// The text for a first parameter of --help or --version; empty for every
// other parameter, which keeps its meaning for the magazine.
std::string UsageFor(const std::string& firstParameter);

}  // namespace vmx::driver
