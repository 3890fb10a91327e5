#pragma once
// Page sources are UTF-8 text in which every character stands for one byte
// of the magazine's code page. In the archive every line ends in CR LF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vmx::tools {

struct StoredPage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bodyLines = 0;  // lines after the title line
};

inline constexpr std::uint32_t kLinesPerPage = 18;
inline constexpr std::uint8_t kEndOfFile = 26;  // skipped by the page layout

// `origin` names the source in messages ("pages/fomenu.txt"). Throws
// BuildError "origin:line:column: ..." for a character the code page lacks.
StoredPage PageFromSource(std::string_view utf8, const std::string& origin);
std::uint16_t PageCountFor(std::uint32_t bodyLines);

}  // namespace vmx::tools
