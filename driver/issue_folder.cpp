/*
 * Resolves the issue folder to an archive path and, for a magazine run, makes it the process's
 * current folder.
 */
#include "driver/issue_folder.h"

#include <filesystem>
#include <system_error>

#include "common/program_exit.h"
#include "driver/magazine.h"

namespace vmx::driver {
namespace fs = std::filesystem;

std::string ArchivePath(const platform::Settings& settings) {
  return (fs::path(settings.issueFolder) / kArchiveFile).lexically_normal().string();
}

platform::Settings EnterIssueFolder(platform::Settings settings, bool batch) {
  if (batch || settings.issueFolder == ".") return settings;
  std::error_code entered;
  fs::current_path(settings.issueFolder, entered);
  if (entered) {
    throw ProgramExit{entered.default_error_condition().value(), settings.issueFolder + ": " + entered.message()};
  }
  // A relative "issue" left here would be applied again from inside it, and ArchivePath would give
  // issue/VELMORAX.DAT there.
  settings.issueFolder = ".";
  return settings;
}

}  // namespace vmx::driver
