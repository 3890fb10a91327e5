#pragma once
// Page sources are UTF-8 text in which every character stands for one byte
// of the magazine's code page. In the archive every line ends in CR LF.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmx::tools {

// Something the source was changed in on its way to the code page, said
// where the editor wrote it (line and column from 1, a character a column).
struct SourceNote {
  int line = 0;
  int column = 0;
  std::string message;
};

struct StoredPage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bodyLines = 0;  // lines after the title line
  std::vector<SourceNote> notes;
};

inline constexpr std::uint32_t kLinesPerPage = 18;
inline constexpr std::uint8_t kEndOfFile = 26;  // skipped by the page layout

// `origin` names the source in messages ("pages/fomenu.txt"). A letter
// written decomposed (a base letter and a combining accent) is stored as the
// code page's letter; a byte order mark is dropped and a typographic quote,
// dash or ellipsis stored as its nearest, each with a note. Throws BuildError
// "origin:line:column: ..." naming every character the code page lacks, or
// where the text stops being UTF-8.
StoredPage PageFromSource(std::string_view utf8, const std::string& origin);
// The code page's letter that a base letter and a combining accent make.
std::optional<char32_t> ComposedLetter(char32_t base, char32_t accent);
// What stands nearest in the code page to a typographic character it lacks
// (a quote, a dash, an ellipsis, a thin space), or nullptr.
const char* NearestInCodePage(char32_t cp);
std::uint16_t PageCountFor(std::uint32_t bodyLines);

}  // namespace vmx::tools
