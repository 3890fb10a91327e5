/*
 * Draws a software mouse pointer into video memory and takes it away again, and wraps the mouse
 * calls of the platform. ShowPointer records the mouse position and saves each pixel it covers;
 * HidePointer puts those pixels back at the recorded position. Both go through WalkPointer, so
 * they visit the same pixels as long as shape and position stay unchanged in between. Anything
 * drawn under a shown pointer is overwritten by the saved pixels, so hide it before drawing there.
 */
#include "graphics/pointer.h"

#include <string_view>

namespace vmx::graphics {
namespace {

constexpr std::uint32_t kPointerSize = 16;
constexpr std::uint8_t kOutline = 231;
constexpr std::uint8_t kArrowFill = 255;
// A fill must not be 0, since WalkPointer takes 0 in a shape as transparent.
constexpr std::uint8_t kHandFill = 1;

using ShapeImage = std::array<std::array<std::uint8_t, kPointerSize>, kPointerSize>;

// '.' is transparent (index 0), 'o' the outline, '#' the shape's fill.
constexpr ShapeImage Shape(const std::array<std::string_view, kPointerSize>& rows, std::uint8_t fill) {
  ShapeImage image{};
  for (std::size_t r = 0; r < kPointerSize; ++r) {
    for (std::size_t column = 0; column < kPointerSize; ++column) {
      const char c = rows[r][column];
      image[r][column] = c == 'o' ? kOutline : c == '#' ? fill : 0;
    }
  }
  return image;
}

// clang-format off
constexpr std::array<ShapeImage, 2> PointerShapes = {
    Shape({"oo..............",
           "o#o.............",
           "o##o............",
           "o###o...........",
           "o####o..........",
           "o#####o.........",
           "o######o........",
           "o#######o.......",
           "o########o......",
           "o#####ooooo.....",
           "o##o##o.........",
           "o#o.o##o........",
           "oo..o##o........",
           "o....o##o.......",
           ".....o##o.......",
           "......ooo......."},
          kArrowFill),
    Shape({"....oo..........",
           "...o##o.........",
           "...o##o.........",
           "...o##o.........",
           "...o##o.........",
           "...o##ooooooooo.",
           ".ooo##o##o##o##o",
           "o##o##o##o##o##o",
           "o##o##o##o##o##o",
           "o##o###########o",
           "o##o###########o",
           "o##############o",
           "o##############o",
           "o##############o",
           "oo############oo",
           ".oooooooooooooo."},
          kHandFill),
};
// clang-format on

const ShapeImage& CurrentShape(const Pointer& pointer) { return PointerShapes[pointer.shape == 2 ? 1 : 0]; }

// Visits the pointer's own pixels at its drawn position, row by row, with
// the cursor standing on each; transparent pixels are only stepped over.
template <typename Each>
void WalkPointer(Screen& screen, const Pointer& pointer, Each each) {
  // Any shape value other than 2 gives the arrow.
  const ShapeImage& shape = CurrentShape(pointer);
  WindowCursor cursor(screen);
  cursor.Start(std::uint32_t{pointer.y} * kScreenWidth + pointer.x);
  for (std::uint32_t r = 0; r < kPointerSize; ++r) {
    for (std::uint32_t column = 0; column < kPointerSize; ++column) {
      if (shape[r][column] != 0) each(cursor, shape[r][column], r, column);
      cursor.Advance(1);
    }
    // The 16 single steps and this one add up to kScreenWidth, which puts the cursor on the next
    // row at the same x.
    cursor.Advance(kScreenWidth - kPointerSize);
  }
}

}  // namespace

bool MouseReset(platform::Platform& pc) { return pc.MouseReset() != 0; }
// Bit 0 is the left button and bit 1 the right. With no mouse present the answer is false without
// asking the platform.
bool MouseLeftButton(platform::Platform& pc, const Pointer& p) {
  return p.mousePresent && (pc.MouseButtons().buttons & 1);
}
bool MouseRightButton(platform::Platform& pc, const Pointer& p) {
  return p.mousePresent && (pc.MouseButtons().buttons & 2);
}
// Polls until the button is up, with no time limit. Without a mouse the button functions return
// false, so it ends at once.
void WaitForRelease(platform::Platform& pc, const Pointer& p, bool (*button)(platform::Platform&, const Pointer&)) {
  while (button(pc, p)) {
  }
}
std::uint16_t MouseX(platform::Platform& pc) { return pc.MousePosition().x; }
std::uint16_t MouseY(platform::Platform& pc) { return pc.MousePosition().y; }
void MouseSetPosition(platform::Platform& pc, std::uint16_t x, std::uint16_t y) { pc.MouseSetPosition(x, y); }
// Takes the two corners of the area, while the platform wants the minimum and maximum of one axis
// at a time.
void MouseSetRange(platform::Platform& pc, std::uint16_t xMin, std::uint16_t yMin, std::uint16_t xMax,
                   std::uint16_t yMax) {
  pc.MouseSetHorizontalRange(xMin, xMax);
  pc.MouseSetVerticalRange(yMin, yMax);
}

void ShowPointer(Screen& screen, Pointer& pointer) {
  // A second show must not save the pointer's own pixels as the background.
  if (!pointer.mousePresent || pointer.shown) return;
  pointer.shown = true;
  // The position must be stored before the walk, which starts from it, and stays fixed until the
  // pointer is hidden, however the mouse moves.
  pointer.x = MouseX(*screen.pc);
  pointer.y = MouseY(*screen.pc);
  WalkPointer(screen, pointer,
              [&pointer](WindowCursor& cursor, std::uint8_t colour, std::uint32_t r, std::uint32_t column) {
                // Read before write, or the pointer's own colour would be saved. Places under
                // transparent pixels keep stale values, which HidePointer never uses because it
                // skips the same pixels.
                pointer.saveUnder[r][column] = cursor.Read();
                cursor.Write(colour);
              });
}

void HidePointer(Screen& screen, Pointer& pointer) {
  if (!pointer.mousePresent || !pointer.shown) return;
  pointer.shown = false;
  // Back where it was drawn, which is not where the mouse is now.
  WalkPointer(screen, pointer, [&pointer](WindowCursor& cursor, std::uint8_t, std::uint32_t r, std::uint32_t column) {
    cursor.Write(pointer.saveUnder[r][column]);
  });
}

void SetPointerShape(Screen& screen, Pointer& pointer, std::uint8_t shape) {
  if (shape == pointer.shape) return;
  // The shape says which pixels to restore, so it changes only while hidden.
  HidePointer(screen, pointer);
  // Stored even when no mouse is present, as hiding and showing then do nothing. With a mouse, a
  // changed shape leaves the pointer shown at the current mouse position, even if it was hidden
  // before the call.
  pointer.shape = shape;
  ShowPointer(screen, pointer);
}

}  // namespace vmx::graphics
