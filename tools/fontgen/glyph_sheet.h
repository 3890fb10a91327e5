#pragma once
// The font's glyph sheet: a text file in which each of the 256 glyphs is a
// header line '@XX name' followed by 16 rows of 8 pixels ('.' and '#'). The
// build turns it into the font table, 32 bytes a glyph with the rows at
// bytes 2 to 17, the layout the program draws from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vmx::tools {

inline constexpr std::size_t kGlyphCount = 256;
inline constexpr std::size_t kGlyphBytes = 32;
inline constexpr std::size_t kGlyphRows = 16;
inline constexpr std::size_t kGlyphRowOffset = 2;

struct GlyphSheet {
  std::array<std::uint8_t, kGlyphCount * kGlyphBytes> table{};
  std::array<std::string, kGlyphCount> names;
};

// A sheet that cannot be used: the line (from 1) where the problem shows.
struct GlyphSheetError {
  int line;
  std::string message;
};

// Every glyph must be there exactly once, with exactly 16 rows; anything
// else throws GlyphSheetError.
GlyphSheet ParseGlyphSheet(std::string_view text);

// C++ source defining vmx::graphics::FontTable.
std::string FontTableSource(const GlyphSheet& sheet, std::string_view origin);

// What the web font is made of: a line a glyph, its byte, the code point
// text reaches it by in the code page ("-" for none) and its 16 rows as
// bytes in hexadecimal, the leftmost pixel the highest bit.
std::string WebGlyphsText(const GlyphSheet& sheet, std::string_view origin);

}  // namespace vmx::tools
