#include "platform/web/page.h"

#include <emscripten.h>

#include "platform/web/keeper.h"

namespace vmx::platform::web {
namespace {

// clang-format off
EM_JS(void, WriteClipboard, (const char* utf8), {
  const text = UTF8ToString(utf8);
  if (!navigator.clipboard) {
    console.warn("velmorax: this browser has no clipboard for the page");
    return;
  }
  navigator.clipboard.writeText(text).catch(function (e) {
    console.warn("velmorax: the page cannot be copied: " + e);
  });
});

// The page resumes the program as soon as input arrives, or when the time is up.
EM_ASYNC_JS(void, SleepOnThePage, (std::uint32_t ms), {
  await new Promise(function (resume) { Module['velmorax'].sleep(ms, resume); });
});
EM_JS(void, TellPageTyping, (int kind), { Module['velmorax'].typing(kind); });
EM_JS(void, TellPageAddress, (const char* name, int page), { Module['velmorax'].pageShown(UTF8ToString(name), page); });
// clang-format on

}  // namespace

void CopyToClipboard(const std::string& utf8) { WriteClipboard(utf8.c_str()); }

void SleepUntilInput(std::uint32_t ms) { SleepOnThePage(ms); }

void AskForKeyboard(int kind) { TellPageTyping(kind); }

void TellPageShown(const std::string& name, int page) { TellPageAddress(name.c_str(), page); }

}  // namespace vmx::platform::web

// The page calls it when the tab is hidden or closed, and now and then:
// whatever a close would keep is written, and it answers 1 when anything was.
extern "C" EMSCRIPTEN_KEEPALIVE int velmorax_keep() { return vmx::platform::KeepNow() ? 1 : 0; }
