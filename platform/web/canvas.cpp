/*
 * Passes the reader's finished pixels to the page's JavaScript, which does the drawing, and asks
 * the browser for the canvas size in return.
 */
#include "platform/web/canvas.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace vmx::platform::web {
namespace {

// clang-format off
EM_JS(void, PutPixels, (const std::uint32_t* pixels, int w, int h, int x, int y, int rw, int rh), {
  Module['velmorax'].showPixels(pixels, w, h, x, y, rw, rh);
});
EM_JS(void, AskForFit, (), { Module['velmorax'].fit(); });
// clang-format on

}  // namespace

void FitCanvas() { AskForFit(); }

// A failed query and a side of zero both give no size, so a returned size is at least 1 x 1.
std::optional<WindowSize> CanvasPixels() {
  int w = 0, h = 0;
  if (emscripten_get_canvas_element_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w <= 0 || h <= 0) {
    return std::nullopt;
  }
  return WindowSize{w, h};
}

// Swaps the lowest and third bytes and leaves the other two: 0xFF112233 becomes 0xFF332211.
Colours InCanvasOrder(const Colours& colours) {
  Colours swapped{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint32_t c = colours[i];
    swapped[i] = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
  }
  return swapped;
}

void ShowPixels(const std::uint32_t* pixels, int w, int h, const WindowRect& rect) {
  PutPixels(pixels, w, h, rect.x, rect.y, rect.w, rect.h);
}

}  // namespace vmx::platform::web
