#include "viewer/viewer.h"

namespace vmx::viewer {

// The page layout and its commands come with the viewer's own work; until
// then a page is a wait for Esc, which asks to leave the magazine.
String255 ViewPage(Viewer& v, const String255& name, std::uint16_t& page, std::uint16_t& link) {
  for (;;) {
    if (v.pc.ReadKey() == 27) {
      PushHistory(v.history, Name12(name), page, static_cast<std::uint8_t>(link));
      return String255("_EXIT");
    }
  }
}

}  // namespace vmx::viewer
