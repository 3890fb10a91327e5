// libFuzzer target for the headless backend's input scripts: any bytes as a
// script, parsed, and what parses played into a PC that reads its keyboard
// and mouse until the script runs out or asks for the window to close.
// Only the reader's own events are played; the commands that write files
// (shots, screenshots) or reach the desktop are left out.

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/program_exit.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmx;
  std::vector<platform::ScriptLine> script;
  try {
    script = platform::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::ScriptError&) {
    return 0;
  }
  std::erase_if(script, [](const platform::ScriptLine& l) {
    const auto& e = l.event;
    return !(std::holds_alternative<platform::ScriptKey>(e) || std::holds_alternative<platform::ScriptMove>(e) ||
             std::holds_alternative<platform::ScriptButton>(e) || std::holds_alternative<platform::ScriptWait>(e) ||
             std::holds_alternative<platform::ScriptClose>(e));
  });

  platform::Platform pc(fuzz::QuietSettings(), std::make_unique<platform::HeadlessBackend>(std::move(script), "/tmp"));
  pc.MouseReset();
  try {
    for (;;) {
      if (pc.KeyPressed()) pc.ReadKey();
      pc.MouseButtons();
    }
  } catch (const ProgramExit&) {
    // The script ran out.
  } catch (const CloseRequested&) {
    // `close`.
  }
  return 0;
}
