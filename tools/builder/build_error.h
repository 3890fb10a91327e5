#pragma once
// A refusal of the issue builder: what is wrong, and where.

#include <stdexcept>
#include <string>

namespace vmx::tools {

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vmx::tools
