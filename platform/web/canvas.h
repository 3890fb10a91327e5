#pragma once
// The screen on the page's canvas. SDL's web port draws a window-sized
// picture at the canvas's corner, however many pixels the canvas has; the
// canvas here is as many device pixels as its box covers (the page sizes it
// so for the display's pixel ratio), and the reader draws every one of them
// itself. The canvas wants its bytes red first, where the desktop's window
// takes them blue first.

#include <cstdint>
#include <optional>

#include "platform/window/sharp_scaler.h"
#include "platform/window/window_settings.h"

namespace vmx::platform::web {

// Asks the page to size the canvas to its box, now that SDL has set it up.
void FitCanvas();

// The canvas's backing store in device pixels; none while it has no size.
std::optional<WindowSize> CanvasPixels();

// The scaler's colours in the canvas's byte order.
Colours InCanvasOrder(const Colours& colours);

// Shows `rect` of a whole canvas's worth of pixels, `w` x `h`, kept by the
// caller until the next call: the page repaints from them when the browser
// clears the canvas (a resize that ends at the same size).
void ShowPixels(const std::uint32_t* pixels, int w, int h, const WindowRect& rect);

}  // namespace vmx::platform::web
