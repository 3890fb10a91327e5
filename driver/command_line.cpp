#include "driver/command_line.h"

#include "archive/directory.h"
#include "common/short_string.h"

namespace vmx::driver {

bool FirstParameterHas(const std::vector<std::string>& arguments, const char* word) {
  if (arguments.empty()) return false;
  // The parameter as DOS handed it over: no more than a Pascal string holds.
  String255 first(arguments[0]);
  archive::UpperCaseName(first);
  return first.Contains(word);
}

}  // namespace vmx::driver
