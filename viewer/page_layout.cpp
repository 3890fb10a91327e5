#include "viewer/page_layout.h"

#include <charconv>

#include "archive/page_reader.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"

namespace vmx::viewer {
namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint16_t kHeaderX = 41;
constexpr std::uint16_t kHeaderY = 80;
constexpr std::uint16_t kCounterX = 530;
constexpr std::uint8_t kLastColumn = 79;
// Markup colour codes 0 to 4.
constexpr std::array<std::uint8_t, 5> kMarkupColours = {224, 227, 228, 229, 230};
// A value above the window that makes the reader load the window starting at the walk.
constexpr std::int32_t kReloadWindow = 600000;

// The walk through the stored file on the screen.
struct Walk {
  archive::Store& store;
  Page& page;

  bool AtEnd() const { return page.storedPos > static_cast<std::int64_t>(page.size); }
  std::uint8_t Byte() const { return archive::WindowByte(store, page.windowIndex); }
  void Forward() {
    ++page.storedPos;
    ++page.windowIndex;
    archive::SlideWindow(store, page.storedPos, page.windowIndex);
  }
  void Back() {
    --page.storedPos;
    --page.windowIndex;
    archive::SlideWindow(store, page.storedPos, page.windowIndex);
  }
  // Forward to the next carriage return (or the end), then over it and its line feed.
  void SkipLine() {
    while (!AtEnd() && Byte() != kCarriageReturn) Forward();
    Forward();
    Forward();
  }
};

// From the first body line to the first byte of page n; pages 0 and 1 are
// both the first.
void SkipToPage(Walk& walk, std::uint16_t n) {
  if (n > 1) {
    for (std::uint32_t lines = (std::uint32_t{n} - 1) * kBodyLines; lines > 0 && !walk.AtEnd(); --lines)
      walk.SkipLine();
  }
  walk.page.currentPage = n > 1 ? n : 1;
}

void BlankCells(PageView v, unsigned line, unsigned from) {
  for (unsigned column = from; column < kColumns; ++column) {
    graphics::DrawGlyph(v.g.screen, CellX(column), CellY(line), 0, 0, kFullBlock);
  }
}

// A link's page: decimal digits after optional blanks; anything else is page 0.
std::int16_t LinkPage(const ShortString<255>& text) {
  std::string_view digits = text.View();
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  std::int16_t page = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), page);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return 0;
  return page;
}

String255 ThreeDigits(unsigned n) {
  String255 s;
  if (n < 100) s.Append("0");
  if (n < 10) s.Append("0");
  s.Append(std::to_string(n));
  return s;
}

}  // namespace

bool OpenStoredTextFile(PageView v, const String255& name, std::uint16_t n) {
  const std::size_t entry = archive::FindEntry(v.store.directory, name);
  if (entry == 0) return false;
  Page& p = v.page;
  archive::LoadFirstWindowOf(v.store, entry);
  p.entry = entry;
  p.size = v.store.directory[entry].size;
  p.storedPos = 1;
  p.windowIndex = 1;
  p.linkCount = 0;
  Walk walk{v.store, p};

  String255 title;
  while (!walk.AtEnd() && walk.Byte() != kCarriageReturn) {
    title.Append(walk.Byte());
    walk.Forward();
  }
  walk.Forward();
  walk.Forward();
  p.titleEnd = static_cast<std::uint32_t>(p.storedPos - 1);

  graphics::HidePointer(v.g.screen, v.g.pointer);
  ShowHeaderTitle(v, title, true);
  p.shownPageCount = v.store.directory[entry].pageCount;
  SkipToPage(walk, n);
  // A page the directory does not count opens as long as the text reaches
  // it; past the text's end it would be an empty page, so the last counted
  // page stands in for it.
  if (p.shownPageCount > 0 && n > p.shownPageCount && walk.AtEnd()) {
    FirstPageStep(v);
    SkipToPage(walk, p.shownPageCount);
  }
  return true;
}

void DrawPage(PageView v) {
  Page& p = v.page;
  graphics::Screen& screen = v.g.screen;
  Walk walk{v.store, p};
  unsigned column = 0;
  p.drawnFrom = p.storedPos;
  p.line = 1;
  p.linkCount = 0;
  p.pictureCount = 0;
  graphics::HideUiColours(v.g.Pc());
  DrawPageCounter(v);
  graphics::HidePointer(screen, v.g.pointer);

  LinkRecord overflowLink;  // links past the fiftieth are read but not kept
  PictureRecord overflowPicture;
  auto currentLink = [&]() -> LinkRecord* { return p.linkCount > 0 ? &p.links[p.linkCount - 1] : nullptr; };

  for (;;) {
    if (p.line == kBodyLines && walk.Byte() == kCarriageReturn) break;
    if (walk.AtEnd()) break;
    const std::uint8_t b = walk.Byte();
    if (b == kEscape) {
      walk.Forward();
      if (walk.AtEnd()) break;
      const std::uint8_t d = walk.Byte();
      if (d == kEscape) {
        if (LinkRecord* link = currentLink()) {
          link->endLine = p.line;
          link->endColumn = static_cast<std::uint8_t>(column);
        }
        walk.Forward();
        p.textColour = p.linkColour;
      } else if (d >= '0' && d <= '4') {
        p.textColour = kMarkupColours[d - '0'];
        walk.Forward();
      } else if (d == '"') {
        PictureRecord& picture = p.pictureCount < kMostPictures ? p.pictures[p.pictureCount++] : overflowPicture;
        picture = {};
        walk.Forward();
        while (!walk.AtEnd() && walk.Byte() != '"') {
          picture.name.Append(archive::UpperCaseByte(walk.Byte()));
          walk.Forward();
        }
        picture.x = static_cast<std::int16_t>(CellX(column));
        picture.y = static_cast<std::int16_t>(CellY(p.line));
        walk.Forward();
      } else if (d == '\'') {
        LinkRecord& link = p.linkCount < kMostLinks ? p.links[p.linkCount++] : overflowLink;
        link = {};
        walk.Forward();
        while (!walk.AtEnd() && walk.Byte() != '\'') {
          link.target.Append(archive::UpperCaseByte(walk.Byte()));
          walk.Forward();
          if (!walk.AtEnd() && walk.Byte() == ':') {
            String255 pageText;
            walk.Forward();
            while (!walk.AtEnd() && walk.Byte() != '\'') {
              pageText.Append(walk.Byte());
              walk.Forward();
            }
            link.page = LinkPage(pageText);
          }
        }
        p.linkColour = p.textColour;
        p.textColour = graphics::kLinkColour;
        link.startLine = p.line;
        link.startColumn = static_cast<std::uint8_t>(column);
        walk.Forward();
      }
      // Any other code byte is read again as an ordinary byte.
    } else if (b == kCarriageReturn) {
      if (column < kLastColumn) BlankCells(v, p.line, column);
      ++p.line;
      walk.Forward();
      walk.Forward();
      column = 0;
    } else if (b == kEndOfFile) {
      walk.Forward();
    } else {
      if (column < kColumns) {
        graphics::DrawGlyph(screen, CellX(column), CellY(p.line), p.textColour, p.textBackground, b);
      }
      if (p.textColour == graphics::kLinkColour) {
        if (LinkRecord* link = currentLink()) link->text.Append(b);
      }
      // Columns past 255 are all off the page; the counter stops there.
      if (column < 255) ++column;
      walk.Forward();
    }
  }

  if (column < kLastColumn) BlankCells(v, p.line, column);
  for (unsigned line = p.line + 1u; line <= kBodyLines; ++line) BlankCells(v, line, 0);
  if (p.line < 255) ++p.line;
  graphics::ShowUiColours(v.g.Pc(), v.g.ui);
  // The first picture of the text ends on top.
  while (p.pictureCount > 0) {
    const PictureRecord& picture = p.pictures[p.pictureCount - 1];
    graphics::DrawPicture(v.g, v.store, picture.name, static_cast<std::uint16_t>(picture.x),
                          static_cast<std::uint16_t>(picture.y));
    --p.pictureCount;
  }
}

String255 CentredTitle(const String255& text) {
  String255 kept = text;
  if (kept.Length() > kTitleCells) {
    const std::uint8_t last = kept.Last();
    kept.Truncate(kTitleCells - 1);
    kept.Append(last);
  }
  const std::size_t pad = (kTitleCells - kept.Length()) / 2;
  String255 out;
  for (std::size_t i = 0; i < pad; ++i) out.Append(std::uint8_t{' '});
  out.Append(kept);
  for (std::size_t i = 0; i < pad + kept.Length() % 2; ++i) out.Append(std::uint8_t{' '});
  return out;
}

void ShowHeaderTitle(PageView v, const String255& text, bool draw) {
  v.page.headerTitle = Title60(CentredTitle(text));
  if (draw) {
    graphics::DrawText(v.g.screen, kHeaderX, kHeaderY, graphics::kHeaderColour, 0, v.page.headerTitle.Bytes());
  }
}

void DrawPageCounter(PageView v) {
  graphics::HidePointer(v.g.screen, v.g.pointer);
  String255 counter = ThreeDigits(v.page.currentPage);
  counter.Append("/");
  counter.Append(ThreeDigits(v.page.shownPageCount));
  graphics::DrawText(v.g.screen, kCounterX, kHeaderY, graphics::kHeaderColour, 0, counter.Bytes());
  graphics::ShowPointer(v.g.screen, v.g.pointer);
}

void DrawLink(PageView v, std::uint8_t number, bool highlighted) {
  if (number < 1 || number > v.page.linkCount) return;
  const LinkRecord& link = v.page.links[number - 1];
  graphics::HidePointer(v.g.screen, v.g.pointer);
  graphics::DrawText(v.g.screen, CellX(link.startColumn), CellY(link.startLine), graphics::kLinkColour,
                     highlighted ? graphics::kHighlightColour : 0, link.text.Bytes());
  graphics::ShowPointer(v.g.screen, v.g.pointer);
}

bool NextPagePossible(const Page& page) { return std::int64_t{page.storedPos} + 1 < std::int64_t{page.size}; }

void NextPageStep(PageView v) {
  Walk walk{v.store, v.page};
  walk.Forward();
  walk.Forward();
}

void PreviousPageStep(PageView v) {
  Walk walk{v.store, v.page};
  Page& p = v.page;
  for (unsigned repeat = 0; repeat < p.line + 17u; ++repeat) {
    do {
      if (p.storedPos <= static_cast<std::int64_t>(p.titleEnd)) break;
      walk.Back();
    } while (walk.Byte() != kLineFeed);
  }
  walk.Forward();
}

void FirstPageStep(PageView v) {
  v.page.storedPos = static_cast<std::int32_t>(v.page.titleEnd + 1);
  v.page.windowIndex = kReloadWindow;
  archive::SlideWindow(v.store, v.page.storedPos, v.page.windowIndex);
}

}  // namespace vmx::viewer
