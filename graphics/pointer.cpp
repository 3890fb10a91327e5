#include "graphics/pointer.h"

namespace vmx::graphics {

bool MouseReset(platform::Platform& pc) { return pc.MouseReset() != 0; }
bool MouseLeftButton(platform::Platform& pc, const Pointer& p) { return p.mousePresent && (pc.MouseButtons().buttons & 1); }
bool MouseRightButton(platform::Platform& pc, const Pointer& p) { return p.mousePresent && (pc.MouseButtons().buttons & 2); }
std::uint16_t MouseX(platform::Platform& pc) { return pc.MousePosition().x; }
std::uint16_t MouseY(platform::Platform& pc) { return pc.MousePosition().y; }
void MouseSetPosition(platform::Platform& pc, std::uint16_t x, std::uint16_t y) { pc.MouseSetPosition(x, y); }
void MouseSetRange(platform::Platform& pc, std::uint16_t xMin, std::uint16_t yMin, std::uint16_t xMax,
                   std::uint16_t yMax) {
  pc.MouseSetHorizontalRange(xMin, xMax);
  pc.MouseSetVerticalRange(yMin, yMax);
}
void ShowPointer(Screen&, Pointer&) {}
void HidePointer(Screen&, Pointer&) {}
void SetPointerShape(Screen&, Pointer& p, std::uint8_t shape) { p.shape = shape; }

}  // namespace vmx::graphics
