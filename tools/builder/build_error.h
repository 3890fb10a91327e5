#pragma once
// A refusal of the issue builder: what is wrong, and where.

#include <stdexcept>
#include <string>
#include <vector>

namespace vmx::tools {

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every refusal a step found, a line each, so that one run names them all.
inline void ThrowAll(const std::vector<std::string>& refusals) {
  if (refusals.empty()) return;
  std::string all = refusals.front();
  for (std::size_t i = 1; i < refusals.size(); ++i) all += "\n" + refusals[i];
  throw BuildError(all);
}

}  // namespace vmx::tools
