#include "driver/issue_folder.h"

#include <filesystem>
#include <system_error>

#include "common/program_exit.h"
#include "driver/magazine.h"

namespace vmx::driver {
namespace fs = std::filesystem;

namespace {

// A relative name read from where the program was started.
void FromStartingFolder(std::string& path) {
  if (!path.empty() && fs::path(path).is_relative()) path = (fs::current_path() / path).lexically_normal().string();
}

}  // namespace

std::string ArchivePath(const platform::Settings& settings) {
  return (fs::path(settings.issueFolder) / kArchiveFile).lexically_normal().string();
}

platform::Settings EnterIssueFolder(platform::Settings settings, bool batch) {
  if (batch || settings.issueFolder == ".") return settings;
  FromStartingFolder(settings.inputScript);
  FromStartingFolder(settings.shotDirectory);
  FromStartingFolder(settings.wavPath);
  std::error_code entered;
  fs::current_path(settings.issueFolder, entered);
  if (entered) {
    throw ProgramExit{entered.default_error_condition().value(), settings.issueFolder + ": " + entered.message()};
  }
  settings.issueFolder = ".";
  return settings;
}

}  // namespace vmx::driver
