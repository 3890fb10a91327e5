// Velmorax: one issue of a 1997 disk magazine.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/issue_directory.h"
#include "common/program_exit.h"
#include "driver/command_line.h"
#include "driver/installed_copy.h"
#include "driver/issue_folder.h"
#include "driver/magazine.h"
#include "driver/usage.h"
#include "platform/close_signal.h"
#include "platform/diagnostic.h"
#include "platform/platform.h"
#include "platform/system_console.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

int Run(int argc, char** argv) {
  using namespace vmx;
  platform::UseStartingConsole();
  if (argc > 1) {
    if (const std::string usage = driver::UsageFor(argv[1]); !usage.empty()) {
      std::fputs(usage.c_str(), stdout);
      return kExitNormal;
    }
  }
  platform::InstallCloseSignals();
  const platform::SettingsResult read = platform::SettingsFromEnvironment();
  if (!read.error.empty()) {
    platform::Diagnose(read.error);
    return kExitBadSettings;
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const driver::ArchiveSettings archive{archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey,
                                        archive::IssueChecksums()};
  try {
    platform::Settings settings = read.settings;
#ifndef __EMSCRIPTEN__
    // The batch draws nothing a reader would see, so it needs no display
    // and runs where there is none (over a remote shell). A browser offers
    // the batch's files from its page, and keeps its window.
    const bool batch = driver::FirstParameterHas(arguments, driver::kBatchExportWord);
    if (batch) {
      settings.video = platform::VideoBackend::kHeadless;
      settings.audio = platform::AudioOutput::kNone;
    }
    if (!settings.installedIssue.empty()) {
      const driver::InstalledCopy copy =
          driver::KeepInstalledCopy(settings.installedIssue, platform::ProcessEnvironment, archive);
      if (!copy.problem.empty()) {
        std::unique_ptr<platform::Platform> pc;
        try {
          pc = std::make_unique<platform::Platform>(settings, platform::MakeBackend(settings));
        } catch (const ProgramExit&) {
          // No window to show it in: the line on standard error is all.
        }
        return driver::RefuseToStart(pc.get(), copy.problem);
      }
      settings.issueFolder = copy.folder.string();
    }
    settings = driver::EnterIssueFolder(settings, batch);
#endif
    platform::Platform pc(settings, platform::MakeBackend(settings));
    return driver::RunMagazine(pc, arguments, archive);
  } catch (const ProgramExit& e) {
    if (!e.diagnostic.empty()) platform::Diagnose(e.diagnostic);
    return e.code;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int code = Run(argc, argv);
#ifdef __EMSCRIPTEN__
  // A run that waited on the page returns to nobody who would end it: the
  // page hears of the end, and shows it, only from an exit.
  emscripten_force_exit(code);
#endif
  return code;
}
