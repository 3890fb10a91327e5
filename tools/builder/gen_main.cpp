// The builder as the reader's build runs it, before a directory exists.

#include <iostream>
#include <string>
#include <vector>

#include "tools/builder/build_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] != "build") {
    std::cerr << "usage: velmorax-issue-gen build ...\n";
    return 2;
  }
  return vmx::tools::RunBuildCommand({args.begin() + 1, args.end()});
}
