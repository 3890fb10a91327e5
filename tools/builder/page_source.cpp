/*
 * Turns a page's UTF-8 text into the bytes the archive stores, one character at a time, and counts
 * its lines, from which the number of screen pages follows.
 */
#include "tools/builder/page_source.h"

#include <cstdio>

#include "common/code_page.h"
#include "tools/builder/build_error.h"

namespace vmx::tools {

StoredPage PageFromSource(std::string_view text, const std::string& origin) {
  StoredPage page;
  std::uint32_t lines = 0;
  int line = 1;
  int column = 1;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t cp = DecodeUtf8(text, i);
    // U+FFFD is also what a failed decode gives, so the bytes tell the two apart: a U+FFFD really
    // written in the file goes on to the code page check.
    if (cp == 0xFFFD && text.substr(at, 3) != "\xEF\xBF\xBD") {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[at]));
      throw BuildError(origin + ":" + std::to_string(line) + ":" + std::to_string(column) +
                       ": the file is not UTF-8 text (byte " + code + " here); save it as UTF-8");
    }
    if (cp == U'\r') continue;  // line ends are the archive's own
    if (cp == U'\n') {
      page.bytes.push_back(13);
      page.bytes.push_back(10);
      ++lines;
      ++line;
      column = 1;
      continue;
    }
    const auto byte = CodePageByte(cp);
    if (!byte || cp < 0x20 || cp == 0x7F) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      throw BuildError(origin + ":" + std::to_string(line) + ":" + std::to_string(column) + ": character " + code +
                       " has no byte in the magazine's code page");
    }
    page.bytes.push_back(*byte);
    ++column;
  }
  // A last line without its line end still counts.
  if (!page.bytes.empty() && page.bytes.back() != 10) ++lines;
  // The title line is not counted: a title and 19 lines make 20, so 19 here. Empty text stays at 0
  // instead of wrapping round.
  page.bodyLines = lines > 0 ? lines - 1 : 0;
  return page;
}

std::uint16_t PageCountFor(std::uint32_t bodyLines) {
  // Rounds up: 18 lines give 35 / 18 = 1 page, 19 give 36 / 18 = 2, and 0 give 0.
  return static_cast<std::uint16_t>((bodyLines + kLinesPerPage - 1) / kLinesPerPage);
}

}  // namespace vmx::tools
