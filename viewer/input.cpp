/*
 * Turns key presses, pointer movement and clicks into commands. ReadCommand polls until one
 * arrives, deals with link movement and the text grey itself, and returns the rest to its caller.
 * A poll looks at the keyboard first, then at pointer movement, then at the left and right
 * buttons. Keyboard and mouse share the selected link, and the viewer's mouseMoved flag lets
 * whichever was used last decide it.
 */
#include "viewer/input.h"

#include "graphics/buttons.h"
#include "graphics/pointer.h"
#include "graphics/screen_area.h"

namespace vmx::viewer {
namespace {

using graphics::Button;
using graphics::ScreenArea;

constexpr ScreenArea AreaOf(Button button) { return graphics::LooksOf(button).area; }
// The header answers over the title's cells, and around the counter, from
// a little before its first digit.
constexpr ScreenArea kCounterArea{kCounterX - 5, kHeaderY, kCounterX + 46, kHeaderY + kCellHeight};
constexpr ScreenArea kTitleArea{kHeaderX, kHeaderY, kHeaderX + kCellWidth* kTitleCells, kHeaderY + kCellHeight};

// The screen's answering areas, in the order they are tested; a later hit
// wins. A picture button answers only while its released look is shown.
struct ButtonArea {
  std::optional<Button> button;  // none: the header areas, which always answer
  ScreenArea area;
  Command left;
  Command right;
};

const ButtonArea kButtonAreas[] = {
    {Button::kBack, AreaOf(Button::kBack), {character::kBackspace, 0}, {character::kBackspace, 0}},
    {Button::kMenu, AreaOf(Button::kMenu), {'F', 0}, {'F', 0}},
    {Button::kLeft, AreaOf(Button::kLeft), {0, scan::kPageUp}, {0, scan::kHome}},
    {Button::kRight, AreaOf(Button::kRight), {0, scan::kPageDown}, {0, scan::kEnd}},
    {Button::kSave, AreaOf(Button::kSave), {0, scan::kF2}, {0, scan::kF2}},
    {Button::kDos, AreaOf(Button::kDos), {character::kEsc, 0}, {character::kEsc, 0}},
    {Button::kHelp, AreaOf(Button::kHelp), {0, scan::kF1}, {0, scan::kF1}},
    {std::nullopt, kCounterArea, {'U', 0}, {'U', 0}},
    {std::nullopt, kTitleArea, {'K', 0}, {'K', 0}},
};

// The strips answer the left button alone; a right click there goes back unless a button area
// holds the pointer.
constexpr ScreenArea kLeftStrip{0, 100, 40, 400};
constexpr ScreenArea kRightStrip{600, 100, 640, 400};

bool LinkUnderPointer(const Viewer& v, const LinkRecord& link) {
  // The link's cells, and the pixel row just below its last line as well.
  const ScreenArea area{CellX(link.startColumn), CellY(link.startLine), CellX(link.endColumn), CellY(link.endLine + 1)};
  return area.Holds(v.g.pointer.x, v.g.pointer.y);
}

// Checks no bounds, so the caller makes sure the neighbour exists. The old link is redrawn before
// the number changes, since DrawLink finds its link by that number.
void MoveSelection(Viewer& v, int by) {
  DrawLink(v.View(), v.page.selectedLink, false);
  v.page.selectedLink = static_cast<std::uint8_t>(v.page.selectedLink + by);
  DrawLink(v.View(), v.page.selectedLink, true);
}

// One pass over the keyboard and the mouse; a command when one arrived.
std::optional<Command> Poll(Viewer& v) {
  graphics::Pointer& pointer = v.g.pointer;
  if (v.pc.KeyPressed()) {
    Command c{v.pc.ReadKey(), 0};
    // An extended key arrives as 0 and then its scan code; left unread, that code would pass for a
    // character on the next poll.
    if (c.character == 0) c.scan = v.pc.ReadKey();
    // A pointer resting on a link must not take back the selection the keys have moved, so
    // hovering stops until the mouse moves again.
    v.mouseMoved = false;
    return c;
  }
  if (!pointer.mousePresent) return std::nullopt;
  if (graphics::MouseX(v.pc) != pointer.x || graphics::MouseY(v.pc) != pointer.y) {
    v.mouseMoved = true;
    graphics::HidePointer(v.g.screen, pointer);
    graphics::ShowPointer(v.g.screen, pointer);
    const bool strip = kLeftStrip.Holds(pointer.x, pointer.y) || kRightStrip.Holds(pointer.x, pointer.y);
    // HoverLink comes first because it also moves the selection; behind the other tests,
    // short-circuiting would skip it over a button or strip.
    const bool hand = HoverLink(v) || ButtonAt(v, true).hit || strip;
    graphics::SetPointerShape(v.g.screen, pointer, hand ? 2 : 1);
  }
  if (graphics::MouseLeftButton(v.pc, pointer)) {
    graphics::WaitForRelease(v.pc, pointer, &graphics::MouseLeftButton);
    // Later tests overrule earlier ones: a link beats a strip, and a strip beats a button.
    std::optional<Command> command;
    if (const ButtonHit b = ButtonAt(v, true); b.hit) command = b.command;
    if (kLeftStrip.Holds(pointer.x, pointer.y)) command = Command{0, scan::kPageUp};
    if (kRightStrip.Holds(pointer.x, pointer.y)) command = Command{0, scan::kPageDown};
    if (HoverLink(v)) command = Command{character::kEnter, 0};
    if (command) return command;
  }
  if (graphics::MouseRightButton(v.pc, pointer)) {
    graphics::WaitForRelease(v.pc, pointer, &graphics::MouseRightButton);
    const ButtonHit b = ButtonAt(v, false);
    return b.hit ? b.command : Command{character::kBackspace, 0};
  }
  return std::nullopt;
}

}  // namespace

bool HoverLink(Viewer& v) {
  Page& p = v.page;
  if (!v.mouseMoved || p.linkCount == 0) return false;
  const std::uint8_t old = p.selectedLink;
  bool over = false;
  // The loop ends once the selection changes. A pointer on the link already selected counts as
  // over it but causes no redraw.
  for (std::uint8_t n = 1; n <= p.linkCount && p.selectedLink == old; ++n) {
    if (LinkUnderPointer(v, p.links[n - 1])) {
      p.selectedLink = n;
      over = true;
    }
  }
  if (p.selectedLink != old) {
    DrawLink(v.View(), old, false);
    DrawLink(v.View(), p.selectedLink, true);
  }
  return over;
}

ButtonHit ButtonAt(Viewer& v, bool leftClick) {
  ButtonHit result;
  for (const ButtonArea& a : kButtonAreas) {
    if (a.button && graphics::ButtonPressed(v.g, *a.button)) continue;
    if (a.area.Holds(v.g.pointer.x, v.g.pointer.y)) result = {true, leftClick ? a.left : a.right};
  }
  return result;
}

Command ReadCommand(Viewer& v) {
  Page& p = v.page;
  if (p.linkCount > 0) DrawLink(v.View(), p.selectedLink, true);
  for (;;) {
    const std::optional<Command> polled = Poll(v);
    if (!polled) continue;
    const Command c = *polled;
    // Down moves through the links before it turns the page: with three links and the first
    // selected, two presses reach the third and the next returns Page Down. Without links it pages
    // at once. Up mirrors this.
    if (c.character == 0 && c.scan == scan::kDown) {
      if (p.linkCount > 0 && p.selectedLink < p.linkCount) {
        MoveSelection(v, +1);
        continue;
      }
      return {0, scan::kPageDown};
    }
    if (c.character == 0 && c.scan == scan::kUp) {
      if (p.linkCount > 0 && p.selectedLink > 1) {
        MoveSelection(v, -1);
        continue;
      }
      return {0, scan::kPageUp};
    }
    if (c.character == '[' || c.character == ']') {
      const std::uint8_t grey =
          c.character == '[' ? graphics::DarkerText(v.pc, v.g.ui) : graphics::LighterText(v.pc, v.g.ui);
      v.settings.SetTextGrey(grey);
      continue;
    }
    return c;
  }
}

}  // namespace vmx::viewer
