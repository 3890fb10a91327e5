#include "tools/builder/depfile.h"

#include <fstream>
#include <string>

#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace {

// A path as make reads it in a rule: a space or a '#' would end or comment
// out the name, and '$' would start a variable.
std::string MakePath(const std::filesystem::path& path) {
  std::string out;
  for (const char c : std::filesystem::absolute(path).lexically_normal().generic_string()) {
    if (c == ' ' || c == '#') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

}  // namespace

void WriteDepfile(const std::filesystem::path& depfile, const std::filesystem::path& output,
                  const std::vector<std::filesystem::path>& inputs) {
  std::string rule = MakePath(output) + ":";
  for (const std::filesystem::path& input : inputs) rule += " \\\n  " + MakePath(input);
  rule += "\n";
  std::ofstream out(depfile, std::ios::binary | std::ios::trunc);
  out << rule;
  if (!out.flush()) throw BuildError(depfile.string() + ": cannot write");
}

}  // namespace vmx::tools
