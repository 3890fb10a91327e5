#pragma once
// The viewer's input: keys and mouse actions become one kind of command, a
// character and a scan code, whichever way the reader gave them.

#include <cstdint>
#include <optional>

#include "platform/keys.h"
#include "platform/platform.h"
#include "viewer/viewer.h"

namespace vmx::viewer {

struct Command {
  std::uint8_t character = 0;  // 0: an extended key, named by the scan code
  std::uint8_t scan = 0;
  bool operator==(const Command&) const = default;
};

namespace scan = platform::scan;
namespace character = platform::character;

Command ReadCommand(Viewer& v);

// The go-to-page input and the search prompt read only the keyboard. The
// mouse driver answers with the buttons as they are when it is asked again,
// so the clicks made before and while such an input runs are gone after it.
// A host whose keyboard shows only when asked for is asked meanwhile.
class KeyboardOnly {
 public:
  KeyboardOnly(platform::Platform& pc, platform::Typing typing) : pc_(pc) {
    pc_.ForgetButtonChanges();
    pc_.WantTyping(typing);
  }
  ~KeyboardOnly() {
    pc_.WantTyping(platform::Typing::kNone);
    pc_.ForgetButtonChanges();
  }
  KeyboardOnly(const KeyboardOnly&) = delete;
  KeyboardOnly& operator=(const KeyboardOnly&) = delete;

 private:
  platform::Platform& pc_;
};

bool HoverLink(Viewer& v);
struct ButtonHit {
  bool hit = false;
  Command command;
};
ButtonHit ButtonAt(Viewer& v, bool leftClick);

}  // namespace vmx::viewer
