#pragma once
// The mouse, read by polling the driver, and the program's own 16 x 16
// pointer drawn on the screen over what it saves beneath it.

#include <array>
#include <cstdint>

#include "graphics/screen.h"

namespace vmx::graphics {

struct Pointer {
  bool mousePresent = false;
  bool shown = false;
  std::uint16_t x = 0;  // where it was last drawn; the hot spot is the top-left pixel
  std::uint16_t y = 0;
  std::uint8_t shape = 1;  // 1 arrow, 2 hand
  std::array<std::array<std::uint8_t, 16>, 16> saveUnder{};
};

// The mouse driver layer.
bool MouseReset(platform::Platform& pc);
bool MouseLeftButton(platform::Platform& pc, const Pointer& pointer);
bool MouseRightButton(platform::Platform& pc, const Pointer& pointer);
// Holds on while the button is down: a click acts on its release.
void WaitForRelease(platform::Platform& pc, const Pointer& pointer,
                    bool (*button)(platform::Platform&, const Pointer&));
std::uint16_t MouseX(platform::Platform& pc);
std::uint16_t MouseY(platform::Platform& pc);
void MouseSetPosition(platform::Platform& pc, std::uint16_t x, std::uint16_t y);
void MouseSetRange(platform::Platform& pc, std::uint16_t xMin, std::uint16_t yMin, std::uint16_t xMax,
                   std::uint16_t yMax);
// Where the reader lets the pointer go: short of the right and bottom edges,
// so that the whole arrow stays on the screen.
inline constexpr std::uint16_t kPointerRight = 620;
inline constexpr std::uint16_t kPointerBottom = 460;
inline void MouseSetReaderRange(platform::Platform& pc) { MouseSetRange(pc, 1, 1, kPointerRight, kPointerBottom); }

void ShowPointer(Screen& screen, Pointer& pointer);
void HidePointer(Screen& screen, Pointer& pointer);
void SetPointerShape(Screen& screen, Pointer& pointer, std::uint8_t shape);

}  // namespace vmx::graphics
