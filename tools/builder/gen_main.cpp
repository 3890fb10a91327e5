// The builder as the reader's build runs it, before a directory exists.

#include <iostream>
#include <string>
#include <vector>

#include "tools/builder/build_command.h"
#include "tools/builder/build_error.h"
#include "tools/builder/depfile.h"
#include "tools/builder/icon.h"
#include "tools/builder/manifest_settings.h"

namespace {

// The picture of the manifest's last @icon line, as the check names it when there is none.
std::filesystem::path IconPicture(const std::filesystem::path& manifest) {
  std::filesystem::path picture;
  for (const vmx::tools::ManifestSetting& s : vmx::tools::ReadManifestSettings(manifest)) {
    if (s.key == "icon") picture = vmx::tools::SettingFile(s, manifest);
  }
  if (picture.empty()) {
    throw vmx::tools::BuildError(manifest.string() + ": no '@icon PICTURE.png' line names the desktop icon's picture");
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "icon") {
    try {
      const std::filesystem::path picture = IconPicture(args[1]);
      vmx::tools::WriteIcon(picture.string(), std::stoi(args[2]), args[3]);
      vmx::tools::WriteDepfile(args[4], args[3], {args[1], picture});
      return 0;
    } catch (const std::exception& e) {
      std::cerr << "velmorax-issue-gen: " << e.what() << "\n";
      return 1;
    }
  }
  if (args.empty() || args[0] != "build") {
    std::cerr << "usage: velmorax-issue-gen build ... | icon MANIFEST SIZE OUT.png OUT.d\n";
    return 2;
  }
  return vmx::tools::RunBuildCommand({args.begin() + 1, args.end()});
}
