/*
 * Builds the copied text from the page's own cell record and header title, passing the title and
 * each body row through one helper that trims and converts them.
 */
#include "viewer/page_text.h"

#include <algorithm>
#include <span>

#include "common/code_page.h"

namespace vmx::viewer {
namespace {

// Code-page cells as UTF-8 without the blanks at the end; byte 0 draws nothing.
std::string Utf8Line(std::span<const std::uint8_t> cells) {
  std::size_t end = cells.size();
  while (end > 0 && (cells[end - 1] == ' ' || cells[end - 1] == 0)) --end;
  std::string out;
  // An inner 0 becomes a space, so the text after it keeps its column.
  for (std::size_t i = 0; i < end; ++i) AppendUtf8(out, cells[i] == 0 ? U' ' : kCodePageToUnicode[cells[i]]);
  return out;
}

}  // namespace

std::string PageText(const Page& page) {
  if (page.entry == 0) return {};
  const auto title = page.headerTitle.Bytes();
  // Skips the padding that centred the title; a blank title still gives its empty line.
  const auto first = std::find_if(title.begin(), title.end(), [](std::uint8_t c) { return c != ' ' && c != 0; });
  std::string text = Utf8Line({first, title.end()});
  text.push_back('\n');
  for (const auto& cells : page.cells) {
    text += Utf8Line(cells);
    text.push_back('\n');
  }
  return text;
}

}  // namespace vmx::viewer
