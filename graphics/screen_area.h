#pragma once
// A rectangle of screen pixels that answers the pointer, its edges included,
// as the magazine's answering areas are given.

#include <cstdint>

namespace vmx::graphics {

struct ScreenArea {
  std::uint16_t left, top, right, bottom;
  constexpr bool Holds(std::uint16_t x, std::uint16_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

}  // namespace vmx::graphics
