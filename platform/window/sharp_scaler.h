#pragma once
// The screen drawn into the window's pixels by the processor: enlarged by
// the smallest whole multiples that reach the area, then smoothed down to
// it, in one pass (each window pixel blends at most the two screen pixels
// on either side of an edge, so whole multiples come out as plain copies).
// It redraws only the window pixels over a changed part of the screen, so
// a blinking cursor costs a few hundred pixels, not the whole window. Free
// of SDL, so that it can be checked on its own.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/frame.h"
#include "platform/window/window_geometry.h"

namespace vmx::platform {

// 0xAARRGGBB with alpha 0xFF.
using Colours = std::array<std::uint32_t, 256>;
Colours ColoursOf(const Frame& frame);

class SharpScaler {
 public:
  // Draws the screen pixels of `changed` (frame pixels) into `area` of a
  // target `pitch` pixels wide; returns the target rectangle it wrote.
  WindowRect Draw(const Frame& frame, const Colours& colours, const WindowRect& changed, const WindowRect& area,
                  std::span<std::uint32_t> target, int pitch);

 private:
  // For one window pixel along an axis: the screen pixels it blends, and
  // the weight of the second in 256ths.
  struct Tap {
    int first, second;
    std::uint32_t weight;
  };
  static std::vector<Tap> Taps(int source, int output);
  void Prepare(int frameWidth, int frameHeight, const WindowRect& area);

  int frameWidth_ = 0, frameHeight_ = 0;
  WindowRect area_;
  std::vector<Tap> columns_, rows_;
};

}  // namespace vmx::platform
