#pragma once
// The magazine's code page: code page 437 with nine positions redrawn for
// the Hungarian letters that 437 lacks (and a section sign). Every text the
// program draws, stores or prints is bytes of this code page; Unicode is met
// only at the edges (console, text dumps, the sources).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vmx {

// What the font draws for each byte, as a Unicode code point.
inline constexpr std::array<char32_t, 256> kCodePageToUnicode = {
    // 00-1F: the picture glyphs of the PC character set
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 20-7F: ASCII, with the house at 7F
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,    //
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,    //
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,    //
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,    //
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,    //
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,  //
    // 80-9F, with Í Á ő Ó ű Ú Ű § in place of ì Å ô ò û ù ÿ ¥
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00CD, 0x00C4, 0x00C1,  //
    0x00C9, 0x00E6, 0x00C6, 0x0151, 0x00F6, 0x00D3, 0x0171, 0x00DA,  //
    0x0170, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A7, 0x20A7, 0x0192,  //
    // A0-AF, with Ő in place of º
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x0150,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // B0-DF: shades, lines and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // E0-FF: Greek and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The section sign is drawn at two places; text means the Hungarian one.
inline constexpr std::uint8_t kSectionSign = 0x9D;

constexpr std::optional<std::uint8_t> CodePageByte(char32_t codePoint) {
  if (codePoint == 0x00A7) return kSectionSign;
  for (std::size_t b = 0; b < kCodePageToUnicode.size(); ++b) {
    if (kCodePageToUnicode[b] == codePoint) return static_cast<std::uint8_t>(b);
  }
  // Control codes stand for their own byte (line ends, tabs in sources).
  if (codePoint < 0x20 || codePoint == 0x7F) return static_cast<std::uint8_t>(codePoint);
  return std::nullopt;
}

// UTF-8 decoding of one code point; advances i. Malformed input yields U+FFFD.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char c = byte(i + static_cast<std::size_t>(k));
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t codePoint);
// Code-page bytes as UTF-8, byte for byte through the font's glyphs.
std::string CodePageToUtf8(std::span<const std::uint8_t> bytes);

// A code-page text written in the source as UTF-8, converted at compile time.
// An unmappable character fails the build.
template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  consteval std::string_view View() const { return {text, N - 1}; }
};

template <std::size_t N>
struct CodePageText {
  std::array<std::uint8_t, N> bytes{};
  constexpr operator std::span<const std::uint8_t>() const { return bytes; }
  constexpr std::span<const std::uint8_t> Span() const { return bytes; }
};

namespace detail {
consteval std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) DecodeUtf8(s, i);
  return n;
}
}  // namespace detail

template <Utf8Literal L>
consteval auto operator""_cp() {
  constexpr std::size_t n = detail::CountCodePoints(L.View());
  CodePageText<n> out;
  std::size_t i = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const auto byte = CodePageByte(DecodeUtf8(L.View(), i));
    if (!byte) throw "character outside the magazine's code page";
    out.bytes[k] = *byte;
  }
  return out;
}

}  // namespace vmx
