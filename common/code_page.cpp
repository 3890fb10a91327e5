/*
 * Encodes code points as UTF-8 and turns code-page bytes into text by looking up each byte's
 * glyph.
 */
#include "common/code_page.h"

namespace vmx {

void AppendUtf8(std::string& out, char32_t cp) {
  auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes cover the line and block glyphs: 0x2588 becomes E2 96 88.
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

std::string CodePageToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  // A lower bound only, since many glyphs need two or three bytes.
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) AppendUtf8(out, kCodePageToUnicode[b]);
  return out;
}

}  // namespace vmx
