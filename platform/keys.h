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

struct NamedKey {
  std::string_view name;
  BiosKey code;
};

// clang-format off
inline constexpr std::array<NamedKey, 34> kNamedKeys = {{
    {"Enter", CharacterKey(13, 0x1C)},  {"Esc", CharacterKey(27, 0x01)},
    {"Backspace", CharacterKey(8, 0x0E)}, {"Tab", CharacterKey(9, 0x0F)},
    {"Space", CharacterKey(32, 0x39)},  {"Up", ExtendedKey(0x48)},
    {"Down", ExtendedKey(0x50)},        {"Left", ExtendedKey(0x4B)},
    {"Right", ExtendedKey(0x4D)},       {"PgUp", ExtendedKey(0x49)},
    {"PgDn", ExtendedKey(0x51)},        {"Home", ExtendedKey(0x47)},
    {"End", ExtendedKey(0x4F)},         {"F1", ExtendedKey(0x3B)},
    {"F2", ExtendedKey(0x3C)},          {"F3", ExtendedKey(0x3D)},
    {"F4", ExtendedKey(0x3E)},          {"F5", ExtendedKey(0x3F)},
    {"F6", ExtendedKey(0x40)},          {"F7", ExtendedKey(0x41)},
    {"F8", ExtendedKey(0x42)},          {"F9", ExtendedKey(0x43)},
    {"F10", ExtendedKey(0x44)},         {"F11", ExtendedKey(0x85)},
    {"F12", ExtendedKey(0x86)},         {"Alt+1", ExtendedKey(0x78)},
    {"Alt+2", ExtendedKey(0x79)},       {"Alt+3", ExtendedKey(0x7A)},
    {"Alt+4", ExtendedKey(0x7B)},       {"Alt+5", ExtendedKey(0x7C)},
    {"Alt+6", ExtendedKey(0x7D)},       {"Alt+7", ExtendedKey(0x7E)},
    {"Alt+8", ExtendedKey(0x7F)},       {"Alt+9", ExtendedKey(0x80)},
}};
// clang-format on
inline constexpr NamedKey kAltZero = {"Alt+0", ExtendedKey(0x81)};

constexpr std::optional<BiosKey> KeyByName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return k.code;
  }
  if (name == kAltZero.name) return kAltZero.code;
  return std::nullopt;
}

}  // namespace vmx::platform
