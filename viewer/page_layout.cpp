#include "viewer/page_layout.h"

#include <algorithm>

#include "archive/page_reader.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"

namespace vmx::viewer {
namespace {

constexpr std::uint8_t kLastColumn = 79;

// The cursor works on the page's own storedPos and windowIndex, so even a temporary one moves the
// page's walk.
archive::StoredCursor Cursor(archive::Store& store, Page& page) {
  return {store, page.size, page.storedPos, page.windowIndex};
}

// From the first body line to the first byte of page n; pages 0 and 1 are
// both the first.
void SkipToPage(PageView v, std::uint16_t n) {
  // Page 3 starts after (3 - 1) * 18 = 36 body lines. The walk must stand on the first body line
  // when this is called.
  if (n > 1) archive::SkipLines(Cursor(v.store, v.page), (std::uint32_t{n} - 1) * kBodyLines);
  v.page.currentPage = n > 1 ? n : 1;
}

// A page's text is drawn and blanked through these two, and a link's
// highlight writes down the run it draws, so that the page's record of its
// cells is what the screen shows.
void DrawCell(PageView v, unsigned line, unsigned column, std::uint8_t colour, std::uint8_t byte) {
  graphics::DrawGlyph(v.g.screen, CellX(column), CellY(line), colour, v.page.textBackground, byte);
  v.page.cells[line - 1][column] = byte;
}

void BlankRest(PageView v, unsigned line, unsigned from) {
  BlankCells(v.g.screen, line, from);
  std::fill(v.page.cells[line - 1].begin() + static_cast<std::ptrdiff_t>(from), v.page.cells[line - 1].end(),
            std::uint8_t{0});
}

// Pads to at least three digits: 7 gives "007", 42 gives "042", and 1000 keeps its four.
String255 ThreeDigits(unsigned n) {
  String255 s;
  if (n < 100) s.Append("0");
  if (n < 10) s.Append("0");
  s.Append(std::to_string(n));
  return s;
}

}  // namespace

void BlankCells(graphics::Screen& screen, unsigned line, unsigned from) {
  for (unsigned column = from; column < kColumns; ++column) {
    graphics::DrawGlyph(screen, CellX(column), CellY(line), 0, 0, kFullBlock);
  }
}

void ClearBodyCells(Page& page) { page.cells = {}; }

String255 PageCounterText(unsigned page, unsigned count) {
  String255 counter = ThreeDigits(page);
  counter.Append("/");
  counter.Append(ThreeDigits(count));
  return counter;
}

bool OpenStoredTextFile(PageView v, const String255& name, std::uint16_t n) {
  // Entries are numbered from 1, so 0 can stand for a name that was not found.
  const std::size_t entry = archive::FindEntry(v.store.directory, name);
  if (entry == 0) return false;
  Page& p = v.page;
  archive::LoadFirstWindowOf(v.store, entry);
  p.entry = entry;
  p.size = v.store.directory[entry].size;
  p.storedPos = 1;
  p.windowIndex = 1;
  p.linkCount = 0;
  const String255 title = archive::ReadTitle(Cursor(v.store, p));
  // ReadTitle has moved storedPos to the first body byte, so a body that starts at byte 31 gives
  // titleEnd 30. Stepping back needs this mark to find where the body begins.
  p.titleEnd = static_cast<std::uint32_t>(p.storedPos - 1);

  graphics::HidePointer(v.g.screen, v.g.pointer);
  ShowHeaderTitle(v, title, true);
  p.shownPageCount = v.store.directory[entry].pageCount;
  SkipToPage(v, n);
  // A page the directory does not count opens as long as the text reaches
  // it; past the text's end it would be an empty page, so the last counted
  // page stands in for it.
  if (p.shownPageCount > 0 && n > p.shownPageCount && Cursor(v.store, p).AtEnd()) {
    // SkipToPage counts from the first body line, so the walk has to return there first. With 18
    // counted pages, a request for page 25 that finds no text ends on page 18.
    FirstPageStep(v);
    SkipToPage(v, p.shownPageCount);
  }
  return true;
}

void DrawPage(PageView v) {
  using Kind = archive::MarkupItemKind;
  Page& p = v.page;
  graphics::Screen& screen = v.g.screen;
  p.drawnFrom = p.storedPos;
  p.linkCount = 0;
  p.pictureCount = 0;
  graphics::HideUiColours(v.g.Pc());
  DrawPageCounter(v);
  graphics::HidePointer(screen, v.g.pointer);

  LinkRecord* link = nullptr;  // the record that collects the link text
  archive::MarkupWalker walker(Cursor(v.store, p), archive::MarkupWalk::kPage, p.textColour, p.linkColour);
  for (;;) {
    const archive::MarkupItem& item = walker.Next();
    if (item.kind == Kind::kCharacter) {
      if (item.column < kColumns) DrawCell(v, item.line, item.column, item.colour, item.byte);
      if (item.colour == graphics::kLinkColour && link != nullptr) link->text.Append(item.byte);
    } else if (item.kind == Kind::kLineEnd) {
      if (item.column < kLastColumn) BlankRest(v, item.line, item.column);
    } else if (item.kind == Kind::kLinkStart) {
      // Links past the fiftieth are read but not kept: their text and end go
      // to the last record kept.
      if (p.linkCount < kMostLinks) {
        LinkRecord& record = p.links[p.linkCount++];
        record = {};
        record.target = item.name;
        record.page = item.page;
        record.startLine = static_cast<std::uint8_t>(item.line);
        record.startColumn = static_cast<std::uint8_t>(item.column);
      }
      link = &p.links[p.linkCount - 1];
    } else if (item.kind == Kind::kLinkEnd) {
      if (link != nullptr) {
        link->endLine = static_cast<std::uint8_t>(item.line);
        link->endColumn = static_cast<std::uint8_t>(item.column);
      }
    } else if (item.kind == Kind::kPicture) {
      if (p.pictureCount < kMostPictures) {
        PictureRecord& picture = p.pictures[p.pictureCount++];
        picture.name = item.name;
        picture.x = static_cast<std::int16_t>(CellX(item.column));
        picture.y = static_cast<std::int16_t>(CellY(item.line));
      }
    } else if (item.kind == Kind::kPageFull || item.kind == Kind::kFileEnd) {
      break;
    }
  }
  p.textColour = walker.TextColour();
  p.linkColour = walker.LinkColour();
  p.line = static_cast<std::uint8_t>(walker.Line());

  if (walker.Column() < kLastColumn) BlankRest(v, p.line, walker.Column());
  for (unsigned line = p.line + 1u; line <= kBodyLines; ++line) BlankRest(v, line, 0);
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
    // Read before the cut, which drops it.
    const std::uint8_t last = kept.Last();
    kept.Truncate(kTitleCells - 1);
    kept.Append(last);
  }
  // An odd length gets its spare blank on the right: 41 characters take 5 blanks before and 6
  // after, 52 in all.
  const std::size_t pad = (kTitleCells - kept.Length()) / 2;
  String255 out;
  for (std::size_t i = 0; i < pad; ++i) out.Append(std::uint8_t{' '});
  out.Append(kept);
  for (std::size_t i = 0; i < pad + kept.Length() % 2; ++i) out.Append(std::uint8_t{' '});
  return out;
}

// The centred title is kept in the page even when it is not drawn; SearchArticles uses that to
// build its heading.
void ShowHeaderTitle(PageView v, const String255& text, bool draw) {
  v.page.headerTitle = Title60(CentredTitle(text));
  if (draw) {
    graphics::DrawText(v.g.screen, kHeaderX, kHeaderY, graphics::kHeaderColour, 0, v.page.headerTitle.Bytes());
  }
}

void DrawPageCounter(PageView v) {
  graphics::HidePointer(v.g.screen, v.g.pointer);
  const String255 counter = PageCounterText(v.page.currentPage, v.page.shownPageCount);
  graphics::DrawText(v.g.screen, kCounterX, kHeaderY, graphics::kHeaderColour, 0, counter.Bytes());
  graphics::ShowPointer(v.g.screen, v.g.pointer);
}

void DrawLink(PageView v, std::uint8_t number, bool highlighted) {
  if (number < 1 || number > v.page.linkCount) return;
  const LinkRecord& link = v.page.links[number - 1];
  graphics::HidePointer(v.g.screen, v.g.pointer);
  graphics::DrawText(v.g.screen, CellX(link.startColumn), CellY(link.startLine), graphics::kLinkColour,
                     highlighted ? graphics::kHighlightColour : 0, link.text.Bytes());
  // The text runs on from its first cell in one line, also over cells that
  // the page showed otherwise (a link across a line end).
  const auto text = link.text.Bytes();
  std::array<std::uint8_t, kColumns>& cells = v.page.cells[link.startLine - 1];
  for (std::size_t i = 0; i < text.size() && link.startColumn + i < kColumns; ++i)
    cells[link.startColumn + i] = text[i];
  graphics::ShowPointer(v.g.screen, v.g.pointer);
}

bool NextPagePossible(const Page& page) { return archive::NextPagePossible(page.storedPos, page.size); }

void NextPageStep(PageView v) { archive::NextPageStep(Cursor(v.store, v.page)); }

// Relies on the line number left by the latest DrawPage, so a page must be drawn between two steps
// back.
void PreviousPageStep(PageView v) { archive::PreviousPageStep(Cursor(v.store, v.page), v.page.line, v.page.titleEnd); }

void FirstPageStep(PageView v) { archive::FirstPageStep(Cursor(v.store, v.page), v.page.titleEnd); }

}  // namespace vmx::viewer
