#pragma once
// The graphics subsystem's state for the run: the screen, the interface
// colours, the pointer and the looks of the picture buttons.

#include <array>

#include "graphics/palette.h"
#include "graphics/pointer.h"
#include "graphics/screen.h"

namespace vmx::graphics {

enum class Button : std::uint8_t { kBack, kMenu, kLeft, kRight, kSave, kDos, kHelp };
inline constexpr std::size_t kButtonFlags = 10;  // seven in use

struct Graphics {
  explicit Graphics(platform::Platform& pc) { screen.pc = &pc; }
  platform::Platform& Pc() { return *screen.pc; }

  Screen screen;
  UiColourTable ui;
  Pointer pointer;
  std::array<bool, kButtonFlags> buttonPressed{};
};

}  // namespace vmx::graphics
