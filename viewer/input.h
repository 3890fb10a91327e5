#pragma once
// The viewer's input: keys and mouse actions become one kind of command, a
// character and a scan code, whichever way the reader gave them.

#include <cstdint>
#include <optional>

#include "viewer/viewer.h"

namespace vmx::viewer {

struct Command {
  std::uint8_t character = 0;  // 0: an extended key, named by the scan code
  std::uint8_t scan = 0;
  bool operator==(const Command&) const = default;
};

namespace scan {
inline constexpr std::uint8_t kF1 = 0x3B, kF2 = 0x3C, kF5 = 0x3F, kF6 = 0x40, kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51;
inline constexpr std::uint8_t kAlt1 = 0x78, kAlt0 = 0x81;
}  // namespace scan

Command ReadCommand(Viewer& v);
bool HoverLink(Viewer& v);
struct ButtonHit {
  bool hit = false;
  Command command;
};
ButtonHit ButtonAt(Viewer& v, bool leftClick);

}  // namespace vmx::viewer
