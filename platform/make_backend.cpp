/*
 * Builds the backend the settings name and attaches the chosen audio sink before returning it,
 * because Platform's constructor takes the sink out of the backend it is given. A script that
 * cannot be opened or parsed ends the start with ProgramExit.
 */
#include <fstream>
#include <sstream>

#include "common/program_exit.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/sdl_loader.h"

namespace vmx::platform {

namespace {

std::unique_ptr<Backend> MakeHeadlessBackend(const Settings& settings) {
  std::vector<ScriptLine> script;
  // No script path means an empty script, not an error.
  if (!settings.inputScript.empty()) {
    std::ifstream in(settings.inputScript, std::ios::binary);
    if (!in) throw ProgramExit{kExitBadSettings, settings.inputScript + ": cannot read the input script"};
    std::stringstream text;
    text << in.rdbuf();
    try {
      script = ParseScript(text.str());
    } catch (const ScriptError& e) {
      // The message reads path:line: reason.
      throw ProgramExit{kExitBadSettings, settings.inputScript + ":" + std::to_string(e.line) + ": " + e.message};
    }
  }
  return std::make_unique<HeadlessBackend>(std::move(script), settings.shotDirectory);
}

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Settings& settings) {
  std::unique_ptr<Backend> backend =
      settings.video == VideoBackend::kSdl ? LoadSdlBackend(settings) : MakeHeadlessBackend(settings);
  // Sound is chosen apart from video, so a headless run can still play through SDL.
  backend->AttachAudioSink(settings.audio == AudioOutput::kSdl ? LoadSdlAudioSink()
                                                               : sound::MakeHostlessSink(settings));
  return backend;
}

}  // namespace vmx::platform
