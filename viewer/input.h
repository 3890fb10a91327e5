#pragma once
// The viewer's input: keys and mouse actions become one kind of command, a
// character and a scan code, whichever way the reader gave them.

#include <cstdint>
#include <optional>

#include "platform/keys.h"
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
bool HoverLink(Viewer& v);
struct ButtonHit {
  bool hit = false;
  Command command;
};
ButtonHit ButtonAt(Viewer& v, bool leftClick);

}  // namespace vmx::viewer
