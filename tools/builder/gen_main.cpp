// The builder as the reader's build runs it, before a directory exists.

#include <iostream>
#include <string>
#include <vector>

#include "tools/builder/build_command.h"
#include "tools/builder/build_error.h"
#include "tools/builder/icon.h"

// The icon form needs exactly four words; with another count, icon falls through to the usage
// text. A SIZE that is no number makes stoi throw, which ends as exit code 1.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "icon") {
    try {
      vmx::tools::WriteIcon(args[1], std::stoi(args[2]), args[3]);
      return 0;
    } catch (const std::exception& e) {
      std::cerr << "velmorax-issue-gen: " << e.what() << "\n";
      return 1;
    }
  }
  if (args.empty() || args[0] != "build") {
    std::cerr << "usage: velmorax-issue-gen build ... | icon PICTURE.png SIZE OUT.png\n";
    return 2;
  }
  // The word build is dropped because the command reads its arguments in pairs.
  return vmx::tools::RunBuildCommand({args.begin() + 1, args.end()});
}
