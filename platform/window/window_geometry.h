#pragma once
// Where the magazine's 4:3 screen sits in the window, and which screen
// pixel a point of the window stands over. Free of SDL, so that it can be
// checked on its own.

#include <algorithm>
#include <cmath>

#include "platform/window/window_settings.h"

namespace vmx::platform {

inline constexpr int kAreaWidth = 640;
inline constexpr int kAreaHeight = 480;

// In output pixels, centred: the largest 4:3 area that fits.
constexpr WindowRect LargestFourByThree(int outputWidth, int outputHeight) {
  const int w = std::min(outputWidth, outputHeight * 4 / 3);
  const int h = w * 3 / 4;
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

// In output pixels: the largest whole multiple of 640 x 480 that fits,
// centred; an output too small for even one gets the largest 4:3 area.
constexpr WindowRect PictureArea(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  const int whole = std::min(outputWidth / kAreaWidth, outputHeight / kAreaHeight);
  if (whole == 0) return LargestFourByThree(outputWidth, outputHeight);
  const int w = kAreaWidth * whole;
  const int h = kAreaHeight * whole;
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

// How the screen fills a window that is no whole multiple of it.
enum class ScaleMode { kSharp, kInteger };

// In output pixels, centred: with kSharp the largest 4:3 area that fits,
// drawn enlarged by whole multiples and smoothed down; with kInteger the
// whole multiple of PictureArea.
constexpr WindowRect AreaFor(ScaleMode mode, int outputWidth, int outputHeight) {
  if (mode == ScaleMode::kInteger || outputWidth <= 0 || outputHeight <= 0) {
    return PictureArea(outputWidth, outputHeight);
  }
  return LargestFourByThree(outputWidth, outputHeight);
}

struct WindowPoint {
  int x = 0;  // screen pixel, held to 0..639 and 0..479
  int y = 0;
  bool overPicture = false;
};

// A mouse position in window units (points, which on a high-DPI display are
// larger than pixels) as the screen pixel under it. Outside the picture it
// is the nearest pixel of the edge, so that the pointer stops there.
inline WindowPoint ToScreen(const WindowRect& area, int windowWidth, int windowHeight, int outputWidth,
                            int outputHeight, int x, int y) {
  if (area.w <= 0 || area.h <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
  const double px = (x + 0.5) * outputWidth / windowWidth;
  const double py = (y + 0.5) * outputHeight / windowHeight;
  const auto sx = static_cast<int>(std::floor((px - area.x) * kAreaWidth / area.w));
  const auto sy = static_cast<int>(std::floor((py - area.y) * kAreaHeight / area.h));
  const bool over = sx >= 0 && sx < kAreaWidth && sy >= 0 && sy < kAreaHeight;
  return {std::clamp(sx, 0, kAreaWidth - 1), std::clamp(sy, 0, kAreaHeight - 1), over};
}

// Blinking as a colour VGA does it at 70 frames a second: the cursor
// changes every 16 frames, blinking characters every 32.
inline constexpr unsigned kCursorHalfPeriodMs = 229;
inline constexpr unsigned kBlinkHalfPeriodMs = 457;

}  // namespace vmx::platform
