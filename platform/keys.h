#pragma once
// Keys as the keyboard BIOS delivers them: a 16-bit code with the scan code
// in the high byte and the character in the low byte; keys without a
// character have character 0 and are read as 0 followed by the scan code.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vmx::platform {

using BiosKey = std::uint16_t;

constexpr BiosKey ExtendedKey(std::uint8_t scan) { return static_cast<BiosKey>(scan << 8); }
constexpr BiosKey CharacterKey(std::uint8_t character, std::uint8_t scan = 0) {
  return static_cast<BiosKey>((scan << 8) | character);
}

// The scan codes the program reads, by key.
namespace scan {
// clang-format off
inline constexpr std::uint8_t kEsc      = 0x01, kBackspace = 0x0E, kTab    = 0x0F, kEnter    = 0x1C;
inline constexpr std::uint8_t kSpace    = 0x39;
inline constexpr std::uint8_t kF1       = 0x3B, kF2        = 0x3C, kF3     = 0x3D, kF4       = 0x3E;
inline constexpr std::uint8_t kF5       = 0x3F, kF6        = 0x40, kF7     = 0x41, kF8       = 0x42;
inline constexpr std::uint8_t kF9       = 0x43, kF10       = 0x44, kF11    = 0x85, kF12      = 0x86;
inline constexpr std::uint8_t kHome     = 0x47, kUp        = 0x48, kPageUp = 0x49, kLeft     = 0x4B;
inline constexpr std::uint8_t kRight    = 0x4D, kEnd       = 0x4F, kDown   = 0x50, kPageDown = 0x51;
inline constexpr std::uint8_t kInsert   = 0x52, kDelete    = 0x53;
// Alt+1 to Alt+9 follow one another, and Alt+0 comes after Alt+9.
inline constexpr std::uint8_t kAlt1     = 0x78, kAlt9      = 0x80, kAlt0   = 0x81;
// No key has it: a page asked for from outside the program (Platform::RequestPage).
inline constexpr std::uint8_t kPageRequest = 0xF0;
// clang-format on
}  // namespace scan

// The characters of the keys that have a control character of their own.
namespace character {
inline constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32;
}  // namespace character

inline constexpr BiosKey kEnterKey = CharacterKey(character::kEnter, scan::kEnter);
inline constexpr BiosKey kEscKey = CharacterKey(character::kEsc, scan::kEsc);
inline constexpr BiosKey kBackspaceKey = CharacterKey(character::kBackspace, scan::kBackspace);
inline constexpr BiosKey kTabKey = CharacterKey(character::kTab, scan::kTab);
inline constexpr BiosKey kSpaceKey = CharacterKey(character::kSpace, scan::kSpace);

inline constexpr BiosKey kPageRequestKey = ExtendedKey(scan::kPageRequest);

constexpr BiosKey AltDigitKey(int digit) {
  return ExtendedKey(static_cast<std::uint8_t>(digit == 0 ? scan::kAlt0 : scan::kAlt1 + digit - 1));
}

struct NamedKey {
  std::string_view name;
  BiosKey code;
};

// clang-format off
inline constexpr std::array<NamedKey, 34> kNamedKeys = {{
    {"Enter", kEnterKey},                    {"Esc", kEscKey},
    {"Backspace", kBackspaceKey},            {"Tab", kTabKey},
    {"Space", kSpaceKey},                    {"Up", ExtendedKey(scan::kUp)},
    {"Down", ExtendedKey(scan::kDown)},      {"Left", ExtendedKey(scan::kLeft)},
    {"Right", ExtendedKey(scan::kRight)},    {"PgUp", ExtendedKey(scan::kPageUp)},
    {"PgDn", ExtendedKey(scan::kPageDown)},  {"Home", ExtendedKey(scan::kHome)},
    {"End", ExtendedKey(scan::kEnd)},        {"F1", ExtendedKey(scan::kF1)},
    {"F2", ExtendedKey(scan::kF2)},          {"F3", ExtendedKey(scan::kF3)},
    {"F4", ExtendedKey(scan::kF4)},          {"F5", ExtendedKey(scan::kF5)},
    {"F6", ExtendedKey(scan::kF6)},          {"F7", ExtendedKey(scan::kF7)},
    {"F8", ExtendedKey(scan::kF8)},          {"F9", ExtendedKey(scan::kF9)},
    {"F10", ExtendedKey(scan::kF10)},        {"F11", ExtendedKey(scan::kF11)},
    {"F12", ExtendedKey(scan::kF12)},        {"Alt+1", AltDigitKey(1)},
    {"Alt+2", AltDigitKey(2)},               {"Alt+3", AltDigitKey(3)},
    {"Alt+4", AltDigitKey(4)},               {"Alt+5", AltDigitKey(5)},
    {"Alt+6", AltDigitKey(6)},               {"Alt+7", AltDigitKey(7)},
    {"Alt+8", AltDigitKey(8)},               {"Alt+9", AltDigitKey(9)},
}};
// clang-format on
inline constexpr NamedKey kAltZero = {"Alt+0", AltDigitKey(0)};

constexpr std::optional<BiosKey> KeyByName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return k.code;
  }
  if (name == kAltZero.name) return kAltZero.code;
  return std::nullopt;
}

}  // namespace vmx::platform
