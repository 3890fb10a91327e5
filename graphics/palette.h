#pragma once
// The 256-entry palette of the VGA DAC and the seven interface colours at
// indexes 224 to 230 that page text is drawn in.

#include <array>
#include <cstdint>
#include <span>

#include "archive/markup_walker.h"
#include "platform/platform.h"

namespace vmx::graphics {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// The markup's colours are the page text's; the highlight is the reader's own.
inline constexpr std::uint8_t kTextColour = archive::kNormalTextColour;  // its grey is the reader's
inline constexpr std::uint8_t kLinkColour = archive::kLinkTextColour;
inline constexpr std::uint8_t kHighlightColour = 226;  // behind the selected link
inline constexpr std::uint8_t kHeaderColour = archive::kMarkupColours[4];

// `entries[i]` is palette index 224 + i; only `entries[0]`, the text grey, changes.
struct UiColourTable {
  // clang-format off
  std::array<Rgb8, 7> entries = {{
      {180, 180, 180}, {90, 180, 200}, {30, 30, 120}, {250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0},
  }};
  // clang-format on
};

void SetPaletteEntry(platform::Platform& pc, std::uint8_t index, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);
void BlackPalette(platform::Platform& pc);
void ShowUiColours(platform::Platform& pc, const UiColourTable& table);
void HideUiColours(platform::Platform& pc);
// 256 triples of 8-bit components, index order.
void LoadPicturePalette(platform::Platform& pc, std::span<const std::uint8_t, 768> triples);

// The brightness keys: two steps of 2 within 50..254 (an odd level from the
// settings file stays within 49..253); index 224 is set again either way.
// Both return the new grey level.
std::uint8_t DarkerText(platform::Platform& pc, UiColourTable& table);
std::uint8_t LighterText(platform::Platform& pc, UiColourTable& table);
void SetTextGrey(UiColourTable& table, std::uint8_t grey);

}  // namespace vmx::graphics
