// libFuzzer target for the page layout: any bytes as a stored text file,
// opened at some page and walked with the viewer's page commands, each page
// they turn to drawn, in extended memory and from the scrambled archive file.
// The first input byte picks the page to open and the commands that follow.
//
// After every drawing, both ways of reading the page must agree with the
// screen: the copied text, cell for cell, is what the body's cells show (a
// blanked cell reads as a space), and both stores copy the same.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/code_page.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "tests/fuzz/fuzz_rig.h"
#include "viewer/page_layout.h"
#include "viewer/page_text.h"

namespace {

using namespace vmx;

constexpr std::uint8_t kKey = 0x3A;
// Picture codes are upper-cased, so none of them can name this file and
// nothing is drawn over the text after it.
constexpr const char* kName = "a.TXT";

using CellBits = std::array<std::uint8_t, 16>;

// The checks are no code under test: kept out of the coverage the fuzzer
// steers by, which they would otherwise swamp.
#define VMX_NOT_FUZZED __attribute__((no_sanitize("coverage")))

// Every pattern of set pixels that each code point draws (a space is also what a blanked cell shows).
VMX_NOT_FUZZED const std::map<char32_t, std::vector<CellBits>>& BitsByGlyph() {
  static const std::map<char32_t, std::vector<CellBits>> table = [] {
    std::map<char32_t, std::vector<CellBits>> t;
    for (unsigned c = 0; c < 256; ++c) {
      CellBits bits{};
      for (unsigned r = 0; r < 16; ++r) bits[r] = graphics::FontTable[c * 32 + graphics::kGlyphFirstRow + r];
      t[c == 0 ? U' ' : kCodePageToUnicode[c]].push_back(bits);
    }
    t[U' '].push_back(CellBits{});
    return t;
  }();
  return table;
}

// The set pixels of a body cell on the screen; text is never drawn in colour 0.
VMX_NOT_FUZZED CellBits ScreenCell(const platform::Platform& pc, unsigned line, unsigned column) {
  const std::uint8_t* video = pc.VideoMemory().data();
  const std::size_t corner =
      std::size_t{viewer::CellY(line) - 1u} * graphics::kScreenWidth + viewer::CellX(column) - 1u;
  CellBits bits{};
  for (unsigned r = 0; r < 16; ++r) {
    const std::uint8_t* row = video + corner + r * graphics::kScreenWidth;
    std::uint8_t b = 0;
    for (unsigned i = 0; i < 8; ++i) b = static_cast<std::uint8_t>(b << 1 | (row[i] != 0));
    bits[r] = b;
  }
  return bits;
}

VMX_NOT_FUZZED std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(DecodeUtf8(utf8, i));
  return out;
}

VMX_NOT_FUZZED void CheckCopyAgainstScreen(const platform::Platform& pc, const std::string& copied) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = copied.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(copied.substr(at, end - at));
  }
  if (lines.size() != 1u + viewer::kBodyLines) std::abort();
  for (unsigned line = 1; line <= viewer::kBodyLines; ++line) {
    const std::vector<char32_t> text = CodePoints(lines[line]);
    if (text.size() > viewer::kColumns) std::abort();
    for (unsigned column = 0; column < viewer::kColumns; ++column) {
      const char32_t expected = column < text.size() ? text[column] : U' ';
      const auto found = BitsByGlyph().find(expected);
      if (found == BitsByGlyph().end() ||
          std::ranges::find(found->second, ScreenCell(pc, line, column)) == found->second.end())
        std::abort();
    }
  }
}

// One of the viewer's page commands as the viewer takes it; false when it
// stays on the page, which is then not drawn again. The last page opens the
// file anew at its counted last page.
bool TurnPage(viewer::PageView view, unsigned command) {
  viewer::Page& p = view.page;
  switch (command) {
    case 0:
      if (!viewer::NextPagePossible(p)) return false;
      viewer::NextPageStep(view);
      ++p.currentPage;
      return true;
    case 1:
      if (p.currentPage < 2) return false;
      if (p.currentPage == 2) {
        viewer::FirstPageStep(view);
      } else {
        viewer::PreviousPageStep(view);
      }
      --p.currentPage;
      return true;
    case 2:
      if (p.currentPage == 1) return false;
      viewer::FirstPageStep(view);
      p.currentPage = 1;
      return true;
    default:
      if (p.currentPage == p.shownPageCount) return false;
      p.textColour = graphics::kTextColour;
      return viewer::OpenStoredTextFile(view, String255(kName), p.shownPageCount);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TwoStores rig("layout-fuzz", kKey);
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  const std::uint32_t stored = static_cast<std::uint32_t>(std::min<std::size_t>(size - 1, 512 * 1024));
  rig.Load({{{Name12(kName), 0, stored, static_cast<std::uint16_t>(stored / 1000)}}}, {data + 1, stored});
  std::string copies[2];
  viewer::Viewer* viewers[2] = {rig.memoryViewer.get(), rig.fileViewer.get()};
  // Fresh pages with a blank body, as the screen shows it.
  for (unsigned line = 1; line <= viewer::kBodyLines; ++line) viewer::BlankCells(rig.machine.g->screen, line);
  for (viewer::Viewer* v : viewers) v->page = {};
  for (viewer::Viewer* v : viewers) {
    if (!viewer::OpenStoredTextFile(v->View(), String255(kName), control & 0x0F)) return 0;
  }
  for (int step = -1; step < 12; ++step) {
    bool turned[2];
    for (std::size_t i = 0; i < 2; ++i) {
      viewer::Viewer& v = *viewers[i];
      turned[i] = step < 0 || TurnPage(v.View(), ((control >> 4) + static_cast<unsigned>(step)) & 3);
      if (!turned[i]) continue;
      viewer::DrawPage(v.View());
      copies[i] = viewer::PageText(v.page);
      CheckCopyAgainstScreen(*rig.machine.pc, copies[i]);
    }
    if (turned[0] != turned[1] || copies[0] != copies[1]) std::abort();
  }
  return 0;
}
