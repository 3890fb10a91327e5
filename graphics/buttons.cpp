#include "graphics/buttons.h"

namespace vmx::graphics {

void ShowButton(Graphics& g, archive::Store&, Button button, bool pressed) {
  g.buttonPressed[static_cast<std::size_t>(button)] = pressed;
}

bool ConfirmExit(Graphics& g, archive::Store&) {
  for (;;) {
    std::uint8_t c = g.Pc().ReadKey();
    if (c == 0) {
      g.Pc().ReadKey();
      continue;
    }
    return c == 'I' || c == 'i';
  }
}

}  // namespace vmx::graphics
