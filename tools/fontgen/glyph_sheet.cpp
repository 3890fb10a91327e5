/*
 * Reads a text sheet of glyphs, 8 pixels by 16 rows each, into a byte table and writes that table
 * out again, as C++ source or as a text list for the web font. ParseGlyphSheet goes line by line
 * and throws GlyphSheetError at the first mistake, so a sheet it returns has each code drawn once
 * with all its rows. The two writers only build strings. They share the table's layout with the
 * parser, kGlyphBytes a glyph with the rows from kGlyphRowOffset, so a change to it concerns all
 * three.
 */
#include "tools/fontgen/glyph_sheet.h"

#include <optional>

#include "common/code_page.h"

namespace vmx::tools {
namespace {

constexpr std::size_t kRowWidth = 8;

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// Two digits, of the low byte only: 0x1F gives 1F, and higher bits are dropped.
std::string Hex(std::size_t code) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(code >> 4) & 0xF], kDigits[code & 0xF]};
}

bool IsRow(std::string_view line) {
  return line.size() == kRowWidth && line.find_first_not_of(".#") == std::string_view::npos;
}

// A glyph's name goes into a // comment of the generated source, where a
// backslash at the end would swallow the next line.
std::string CommentSafe(std::string_view name) {
  std::string safe;
  // Bytes above 127 fail this test whether char is signed or not, so each becomes a question mark.
  for (char c : name) safe.push_back(c >= ' ' && c <= '~' && c != '\\' ? c : '?');
  return safe;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The glyph being read: which one, where its header stood, rows so far.
struct OpenGlyph {
  std::size_t code = 0;
  int headerLine = 0;
  std::size_t rows = 0;
};

GlyphSheetError ShortGlyph(const OpenGlyph& glyph, int line) {
  return {line, "glyph @" + Hex(glyph.code) + " (line " + std::to_string(glyph.headerLine) + ") has " +
                    std::to_string(glyph.rows) + " rows, not 16"};
}

}  // namespace

GlyphSheet ParseGlyphSheet(std::string_view text) {
  GlyphSheet sheet;
  // The header line of each code; 0 can mean not drawn yet because lines count from 1.
  std::array<int, kGlyphCount> definedAt{};
  std::optional<OpenGlyph> glyph;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read, and a newline at the end adds no empty line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (glyph && glyph->rows < kGlyphRows) {
      // The 16 rows follow their header with nothing between them.
      if (!IsRow(line)) {
        // A line that looks like the start of something else means rows are missing; other text is
        // a badly drawn row.
        const bool glyphEnded = line.empty() || line.front() == '@' || line.front() == ';' || IsBlank(line);
        if (glyphEnded) throw ShortGlyph(*glyph, lineNumber);
        throw GlyphSheetError{lineNumber, "row " + std::to_string(glyph->rows) + " of glyph @" + Hex(glyph->code) +
                                              " is not 8 pixels of '.' and '#'"};
      }
      std::uint8_t bits = 0;
      for (std::size_t x = 0; x < kRowWidth; ++x) {
        // The leftmost pixel is the highest bit: #......# gives 0x81.
        if (line[x] == '#') bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
      }
      sheet.table[glyph->code * kGlyphBytes + kGlyphRowOffset + glyph->rows] = bits;
      ++glyph->rows;
      continue;
    }
    if (line.empty() || line.front() == ';' || IsBlank(line)) continue;
    if (line.front() == '@') {
      const auto high = line.size() >= 3 ? HexDigit(line[1]) : std::nullopt;
      const auto low = line.size() >= 3 ? HexDigit(line[2]) : std::nullopt;
      // @41 alone is a header without a name; @41A is refused, as a space must follow the code.
      if (!high || !low || (line.size() > 3 && line[3] != ' ')) {
        throw GlyphSheetError{lineNumber, "a glyph header is '@XX name', XX the code in hexadecimal"};
      }
      const auto code = static_cast<std::size_t>(*high * 16 + *low);
      if (definedAt[code] != 0) {
        throw GlyphSheetError{lineNumber,
                              "glyph @" + Hex(code) + " is already drawn at line " + std::to_string(definedAt[code])};
      }
      definedAt[code] = lineNumber;
      sheet.names[code] = CommentSafe(line.size() > 4 ? line.substr(4) : std::string_view{});
      glyph = OpenGlyph{code, lineNumber, 0};
      continue;
    }
    if (IsRow(line)) {
      // glyph stays set after its last row, so a 17th row can name its owner; it is empty only
      // before the first header.
      throw GlyphSheetError{
          lineNumber, glyph ? "glyph @" + Hex(glyph->code) + " has more than 16 rows" : "a row outside any glyph"};
    }
    throw GlyphSheetError{lineNumber, "not a glyph header, a row of 8 '.' or '#', or a ';' comment"};
  }
  // The text ended inside a glyph, so the error points just past the last line.
  if (glyph && glyph->rows < kGlyphRows) throw ShortGlyph(*glyph, lineNumber + 1);
  for (std::size_t code = 0; code < kGlyphCount; ++code) {
    if (definedAt[code] == 0) throw GlyphSheetError{lineNumber + 1, "the sheet has no glyph @" + Hex(code)};
  }
  return sheet;
}

std::string FontTableSource(const GlyphSheet& sheet, std::string_view origin) {
  std::string out;
  out += "// Made by velmorax-fontgen from " + std::string(origin) + "; edit the sheet, not this file.\n\n";
  out += "#include \"graphics/font.h\"\n\n";
  out += "namespace vmx::graphics {\n\n";
  out += "const std::array<std::uint8_t, 8192> FontTable = {{\n";
  for (std::size_t code = 0; code < kGlyphCount; ++code) {
    out += "    // " + Hex(code) + (sheet.names[code].empty() ? "" : " " + sheet.names[code]) + "\n   ";
    for (std::size_t i = 0; i < kGlyphBytes; ++i) {
      out += " 0x" + Hex(sheet.table[code * kGlyphBytes + i]) + ",";
    }
    out += "\n";
  }
  out += "}};\n\n}  // namespace vmx::graphics\n";
  return out;
}

std::string WebGlyphsText(const GlyphSheet& sheet, std::string_view origin) {
  std::string out;
  out += "; Made by velmorax-fontgen from " + std::string(origin) + "; edit the sheet, not this file.\n";
  out += "; byte, the code point that reaches it, its 16 rows\n";
  for (std::size_t code = 0; code < kGlyphCount; ++code) {
    out += Hex(code) + " ";
    // Where two bytes draw one character, text reaches only the byte the
    // code page gives it; no text reaches byte 0.
    const char32_t point = kCodePageToUnicode[code];
    if (point != 0 && CodePageByte(point) == code) {
      // One hexadecimal digit a turn, at least four: 0xE9 gives 00E9, and 0x1F600, being over
      // 0xFFFF, gives six, 01F600.
      for (int shift = point > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) out += Hex((point >> shift) & 0xF)[1];
    } else {
      out += "-";
    }
    out += " ";
    // Only the pixel rows go out here, while FontTableSource writes all kGlyphBytes of the glyph.
    for (std::size_t row = 0; row < kGlyphRows; ++row)
      out += Hex(sheet.table[code * kGlyphBytes + kGlyphRowOffset + row]);
    out += "\n";
  }
  return out;
}

}  // namespace vmx::tools
