#pragma once
// The built-in 8 x 16 font, in the magazine's code page, and opaque text
// drawing with it. The glyphs are made by the build from font_glyphs.txt.

#include <array>
#include <cstdint>
#include <span>

#include "graphics/screen.h"

namespace vmx::graphics {

// 256 glyphs of 32 bytes; bytes 2 to 17 of a glyph are its rows, top first,
// bit 7 the leftmost pixel.
extern const std::array<std::uint8_t, 8192> FontTable;
inline constexpr std::size_t kGlyphFirstRow = 2;

// Paints the cell of glyph c whose top-left pixel is (x - 1, y - 1).
void DrawGlyph(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t foreground, std::uint8_t background,
               std::uint8_t c);
void DrawText(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t foreground, std::uint8_t background,
              std::span<const std::uint8_t> text);

}  // namespace vmx::graphics
