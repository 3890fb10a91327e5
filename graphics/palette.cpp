/*
 * Sends colours to the VGA DAC, with SetPaletteEntry as the one place where 8-bit components are
 * reduced to its range. The interface colours live in a table the caller owns: showing and hiding
 * them changes only the DAC, while the brightness functions change the table first and then send
 * its first entry.
 */
#include "graphics/palette.h"

namespace vmx::graphics {
namespace {
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint8_t kFirstUiIndex = 224;
constexpr std::uint8_t kDarkest = 50;
constexpr std::uint8_t kLightest = 253;
constexpr std::uint8_t kStep = 2;

void SetTextEntry(platform::Platform& pc, const UiColourTable& table) {
  const Rgb8& c = table.entries[0];
  SetPaletteEntry(pc, kTextColour, c.r, c.g, c.b);
}

}  // namespace

void SetPaletteEntry(platform::Platform& pc, std::uint8_t index, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue) {
  // The DAC takes 6-bit components.
  pc.OutPort(kDacWriteIndex, index);
  pc.OutPort(kDacData, red / 4);
  pc.OutPort(kDacData, green / 4);
  pc.OutPort(kDacData, blue / 4);
}

void BlackPalette(platform::Platform& pc) {
  for (int i = 0; i < 256; ++i) SetPaletteEntry(pc, static_cast<std::uint8_t>(i), 0, 0, 0);
}

void ShowUiColours(platform::Platform& pc, const UiColourTable& table) {
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const Rgb8& c = table.entries[i];
    SetPaletteEntry(pc, static_cast<std::uint8_t>(kFirstUiIndex + i), c.r, c.g, c.b);
  }
}

void HideUiColours(platform::Platform& pc) {
  for (std::uint8_t i = 0; i < 7; ++i) SetPaletteEntry(pc, static_cast<std::uint8_t>(kFirstUiIndex + i), 0, 0, 0);
}

// Replaces the interface colours at 224 to 230 too, so ShowUiColours has to follow before text is
// drawn in them again.
void LoadPicturePalette(platform::Platform& pc, std::span<const std::uint8_t, 768> triples) {
  for (std::size_t k = 0; k < 256; ++k) {
    SetPaletteEntry(pc, static_cast<std::uint8_t>(k), triples[3 * k], triples[3 * k + 1], triples[3 * k + 2]);
  }
}

void SetTextGrey(UiColourTable& table, std::uint8_t grey) { table.entries[0] = {grey, grey, grey}; }

std::uint8_t DarkerText(platform::Platform& pc, UiColourTable& table) {
  // A reference into the table, so the level returned is the new one. A single step may not show:
  // 180 and 182 both reach the DAC as 45, 184 as 46.
  Rgb8& c = table.entries[0];
  if (c.r > kDarkest) SetTextGrey(table, static_cast<std::uint8_t>(c.r - kStep));
  SetTextEntry(pc, table);
  return c.r;
}

std::uint8_t LighterText(platform::Platform& pc, UiColourTable& table) {
  Rgb8& c = table.entries[0];
  // 252 still rises to 254; from 253 up the level stays, so the addition cannot wrap past 255.
  if (c.r < kLightest) SetTextGrey(table, static_cast<std::uint8_t>(c.r + kStep));
  SetTextEntry(pc, table);
  return c.r;
}

}  // namespace vmx::graphics
