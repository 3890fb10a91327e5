#include "graphics/buttons.h"

#include <optional>

#include "archive/directory.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"

namespace vmx::graphics {
namespace {

constexpr std::uint8_t kYes = 'I';  // igen
constexpr std::uint8_t kNo = 'N';
constexpr std::uint8_t kArrow = 1;
constexpr std::uint8_t kHand = 2;

void DrawLook(Graphics& g, archive::Store& store, const Look& look) {
  DrawPicture(g, store, Name12(look.picture), look.x, look.y);
}

// Follows the mouse, and shows the hand over either answer.
void TrackPointer(Graphics& g) {
  Pointer& p = g.pointer;
  if (!p.mousePresent || (MouseX(g.Pc()) == p.x && MouseY(g.Pc()) == p.y)) return;
  HidePointer(g.screen, p);
  ShowPointer(g.screen, p);
  const bool overAnswer = kYesArea.Holds(p.x, p.y) || kNoArea.Holds(p.x, p.y);
  SetPointerShape(g.screen, p, overAnswer ? kHand : kArrow);
}

}  // namespace

void ShowButton(Graphics& g, archive::Store& store, Button button, bool pressed) {
  const ButtonLooks& looks = LooksOf(button);
  bool& shownPressed = g.buttonPressed[static_cast<std::size_t>(button)];
  HidePointer(g.screen, g.pointer);
  if (pressed && !shownPressed) DrawLook(g, store, looks.pressed);
  if (!pressed && shownPressed) DrawLook(g, store, looks.released);
  shownPressed = pressed;
  ShowPointer(g.screen, g.pointer);
}

bool ConfirmExit(Graphics& g, archive::Store& store) {
  platform::Platform& pc = g.Pc();
  HidePointer(g.screen, g.pointer);
  DrawPicture(g, store, Name12(archive::kExitBox), kExitBoxX, kExitBoxY);
  ShowPointer(g.screen, g.pointer);

  std::optional<std::uint8_t> answer;
  while (!answer) {
    TrackPointer(g);
    if (pc.KeyPressed()) {
      const std::uint8_t c = archive::UpperCaseByte(pc.ReadKey());
      // Arrows, function keys and the like answer nothing; their scan code goes.
      if (c != 0) {
        answer = c;
      } else {
        pc.ReadKey();
      }
    }
    if (MouseRightButton(pc, g.pointer)) {
      WaitForRelease(pc, g.pointer, MouseRightButton);
      answer = kNo;
    }
    // A left click anywhere but on yes, the no area and off the box alike, declines.
    if (MouseLeftButton(pc, g.pointer)) {
      WaitForRelease(pc, g.pointer, MouseLeftButton);
      answer = kYesArea.Holds(g.pointer.x, g.pointer.y) ? kYes : kNo;
    }
  }
  HidePointer(g.screen, g.pointer);
  return *answer == kYes;
}

}  // namespace vmx::graphics
