#pragma once
// The seven picture buttons along the bottom of the screen, each drawn only
// when its look changes, and the exit confirmation box.

#include <array>
#include <cstdint>
#include <string_view>

#include "archive/store.h"
#include "graphics/graphics.h"
#include "graphics/screen_area.h"

namespace vmx::graphics {

// Where each look of a button is drawn: its picture's top left corner.
struct Look {
  std::string_view picture;
  std::uint16_t x;
  std::uint16_t y;
};

// Pressed (B_, also shown while the button is unavailable) and released
// (K_) looks, in the order of `Button`, and the area that answers a click
// while the released look is shown. Most pairs sit a few pixels apart, but
// both looks end at the area's lower right corner, so that either one drawn
// over the other leaves nothing of it behind: the pictures are cut to fit.
struct ButtonLooks {
  Look pressed;
  Look released;
  ScreenArea area;
};

// The one table of the buttons' places: the viewer's click areas and the
// art generator (through the file velmorax-screen-places writes) read it.
inline constexpr std::array<ButtonLooks, 7> kButtons = {{
    {{"B_BACK.PCX", 110, 417}, {"K_BACK.PCX", 114, 418}, {114, 418, 180, 450}},
    {{"B_MENU.PCX", 195, 450}, {"K_MENU.PCX", 196, 451}, {197, 451, 270, 470}},
    {{"B_BAL.PCX", 5, 424}, {"K_BAL.PCX", 9, 423}, {9, 420, 40, 465}},
    {{"B_JOBB.PCX", 54, 426}, {"K_JOBB.PCX", 57, 427}, {56, 420, 100, 465}},
    {{"B_SAVE.PCX", 472, 420}, {"K_SAVE.PCX", 474, 419}, {474, 419, 530, 450}},
    {{"B_DOS.PCX", 559, 444}, {"K_DOS.PCX", 560, 445}, {560, 445, 630, 475}},
    {{"B_HELP.PCX", 284, 419}, {"K_HELP.PCX", 284, 419}, {284, 419, 340, 450}},
}};
static_assert(kButtons.size() == static_cast<std::size_t>(Button::kHelp) + 1);
constexpr const ButtonLooks& LooksOf(Button button) { return kButtons[static_cast<std::size_t>(button)]; }

// The exit box's top left corner and its two answers' areas.
inline constexpr std::uint16_t kExitBoxX = 200;
inline constexpr std::uint16_t kExitBoxY = 200;
inline constexpr ScreenArea kYesArea = {345, 215, 370, 245};
inline constexpr ScreenArea kNoArea = {380, 215, 400, 245};

// Pressed true: the B_ picture (pressed or unavailable); false: the K_ picture.
void ShowButton(Graphics& g, archive::Store& store, Button button, bool pressed);
inline void ShowBackButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kBack, pressed); }
inline void ShowMenuButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kMenu, pressed); }
inline void ShowLeftButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kLeft, pressed); }
inline void ShowRightButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kRight, pressed); }
inline void ShowSaveButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kSave, pressed); }
inline void ShowDosButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kDos, pressed); }
inline void ShowHelpButton(Graphics& g, archive::Store& s, bool pressed) { ShowButton(g, s, Button::kHelp, pressed); }
inline bool ButtonPressed(const Graphics& g, Button button) {
  return g.buttonPressed[static_cast<std::size_t>(button)];
}

// Shows KILEP.PCX and waits for yes (I) or no; true for yes.
bool ConfirmExit(Graphics& g, archive::Store& store);

}  // namespace vmx::graphics
