#include "pretend_dos/pretend_dos.h"

namespace vmx::pretend_dos {

// The file manager's screens come with their own work; until then the
// joke is an empty DOS screen that Esc leaves.
void ShowPretendDosScreen(platform::Platform& pc) {
  while (pc.ReadKey() != 27) {
  }
  pc.BiosSetVideoMode(platform::kBiosTextMode);
}

}  // namespace vmx::pretend_dos
