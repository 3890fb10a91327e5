#pragma once
// The seven picture buttons along the bottom of the screen, each drawn only
// when its look changes, and the exit confirmation box.

#include "archive/store.h"
#include "graphics/graphics.h"

namespace vmx::graphics {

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
