#include "platform/web/page_input.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

namespace vmx::platform::web {
namespace {

std::vector<PageEvent>& Arrived() {
  static std::vector<PageEvent> events;
  return events;
}

std::function<std::string()>& CopySource() {
  static std::function<std::string()> source;
  return source;
}

}  // namespace

std::vector<PageEvent> TakePageInput() { return std::exchange(Arrived(), {}); }

void SetCopySource(std::function<std::string()> source) { CopySource() = std::move(source); }

}  // namespace vmx::platform::web

using vmx::platform::web::PageEvent;

// A key by the name the input scripts use ("PgDn", "Alt+3"); answers 0 for
// a name the reader does not know.
extern "C" EMSCRIPTEN_KEEPALIVE int velmorax_key(const char* name) {
  const auto key = vmx::platform::KeyByName(name);
  if (!key) return 0;
  vmx::platform::web::Arrived().push_back({.kind = PageEvent::Kind::kKey, .key = *key});
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmorax_text(const char* utf8) {
  vmx::platform::web::Arrived().push_back({.kind = PageEvent::Kind::kText, .text = utf8});
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmorax_tap(int x, int y) {
  vmx::platform::web::Arrived().push_back({.kind = PageEvent::Kind::kTap, .x = x, .y = y});
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmorax_open(const char* name, int page, int now) {
  const auto number = static_cast<std::uint16_t>(std::clamp(page, 0, 0xFFFF));
  vmx::platform::web::Arrived().push_back({.kind = PageEvent::Kind::kOpen, .request = {name, number}, .now = now != 0});
}

extern "C" EMSCRIPTEN_KEEPALIVE void velmorax_resized() {
  vmx::platform::web::Arrived().push_back({.kind = PageEvent::Kind::kResized});
}

// The text for the clipboard, valid until the next call; empty when the
// screen holds no text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velmorax_copy() {
  static std::string text;
  const auto& source = vmx::platform::web::CopySource();
  text = source ? source() : std::string();
  return text.c_str();
}
