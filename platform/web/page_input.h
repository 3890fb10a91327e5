#pragma once
// Input that reaches the reader from the page rather than through SDL: the
// taps of a touch screen, the keys of the page's own controls and of
// Alt+digit by the keyboard's layout, text from the system keyboard's input
// field, and the page's copy event asking for the page's text. The page
// calls in between two polls; the window's backend takes what arrived at
// its next poll, in order.

#include <functional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"

namespace vmx::platform::web {

struct PageEvent {
  // kResized: the page gave the canvas a new size (a resize, a new pixel
  // ratio). kOpen: a page asked for, at once (Forward) or at the start (an
  // address).
  enum class Kind { kKey, kText, kTap, kResized, kOpen };
  Kind kind = Kind::kKey;
  BiosKey key = 0;
  std::string text;  // UTF-8
  int x = 0, y = 0;  // a tap, in the canvas's pixels
  PageRequest request;
  bool now = false;
};

std::vector<PageEvent> TakePageInput();

// What the page's copy event puts on the clipboard; none while no page is
// shown.
void SetCopySource(std::function<std::string()> source);

}  // namespace vmx::platform::web
