#include "graphics/pcx.h"

namespace vmx::graphics {

void DrawPicture(Graphics&, archive::Store&, const Name12&, std::uint16_t, std::uint16_t) {}
void ShowFullScreenPicture(Graphics& g, archive::Store& store, const Name12& name, bool wait) {
  if (wait) {
    PictureWait(g, store, name);
    SetGraphicsMode(g.screen);
  }
}
void PictureWait(Graphics& g, archive::Store&, const Name12&) { g.Pc().ReadKey(); }

}  // namespace vmx::graphics
