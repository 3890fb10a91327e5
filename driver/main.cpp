// Velmorax: one issue of a 1997 disk magazine.

#include <cstdio>
#include <string>
#include <vector>

#include "archive/issue_directory.h"
#include "common/program_exit.h"
#include "driver/magazine.h"
#include "driver/usage.h"
#include "platform/close_signal.h"
#include "platform/diagnostic.h"
#include "platform/platform.h"
#include "platform/system_console.h"

int main(int argc, char** argv) {
  using namespace vmx;
  platform::UseStartingConsole();
  if (argc > 1) {
    if (const std::string usage = driver::UsageFor(argv[1]); !usage.empty()) {
      std::fputs(usage.c_str(), stdout);
      return kExitNormal;
    }
  }
  platform::InstallCloseSignals();
  const platform::SettingsResult settings = platform::SettingsFromEnvironment();
  if (!settings.error.empty()) {
    platform::Diagnose(settings.error);
    return kExitBadSettings;
  }
  try {
    platform::Platform pc(settings.settings, platform::MakeBackend(settings.settings));
    const driver::ArchiveSettings archive{archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey,
                                          archive::IssueChecksums()};
    return driver::RunMagazine(pc, std::vector<std::string>(argv + 1, argv + argc), archive);
  } catch (const ProgramExit& e) {
    if (!e.diagnostic.empty()) platform::Diagnose(e.diagnostic);
    return e.code;
  }
}
