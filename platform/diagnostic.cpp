#include "platform/diagnostic.h"

#include <iostream>
#include <string>

namespace vmx::platform {

void Diagnose(std::string_view text) {
  // In one piece, so that a line from the sound thread never splits it.
  std::string line = "velmorax: ";
  line += text;
  line += '\n';
  std::cerr << line << std::flush;
}

}  // namespace vmx::platform
