#pragma once
// The page markup of stored text files and their layout: a title line, then
// body lines in pages of 18 lines of 80 cells, in which the escape byte 0xEF
// brings colours, links and pictures. Every walk through a file stops at the
// end of the stored file, whatever the bytes say.

#include <array>
#include <cstdint>

#include "archive/markup_walker.h"
#include "archive/store.h"
#include "common/short_string.h"
#include "graphics/graphics.h"

namespace vmx::viewer {

using archive::kBodyLines;
using archive::kCarriageReturn;
using archive::kColumns;
using archive::kEndOfFile;
using archive::kEscape;
using archive::kLineFeed;
using archive::kMostLinks;
using archive::kMostPictures;
inline constexpr std::size_t kTitleCells = 52;

struct LinkRecord {
  Name12 target;
  ShortString<80> text;
  std::int16_t page = 0;
  std::uint8_t startLine = 0, startColumn = 0;
  std::uint8_t endLine = 0, endColumn = 0;
};

struct PictureRecord {
  Name12 name;
  std::int16_t x = 0, y = 0;
};

// What each body cell shows, by line (from 0) and column: the byte a page's
// drawing put there, 0 where it blanked the cell. A line that ends in column 79
// leaves its last cell as it was, so only this record knows what a copy of the
// screen should read there.
using BodyCells = std::array<std::array<std::uint8_t, kColumns>, kBodyLines>;

// The page on the screen and the walk through its stored file.
struct Page {
  std::int32_t storedPos = 1;
  std::int32_t windowIndex = 1;
  std::size_t entry = 0;  // the directory entry of the file on the screen
  std::uint32_t size = 0;
  std::uint32_t titleEnd = 0;
  std::uint16_t currentPage = 1;
  std::uint16_t shownPageCount = 0;
  std::uint8_t textColour = 224;
  std::uint8_t textBackground = 0;
  std::uint8_t linkColour = 224;  // the colour in force before the latest link start
  std::uint8_t line = 1;          // left by DrawPage: one past the last line used
  std::int32_t drawnFrom = 1;     // set by DrawPage: where the page on the screen starts in the file
  Title60 headerTitle;

  std::array<LinkRecord, kMostLinks> links{};
  std::uint8_t linkCount = 0;
  std::uint8_t selectedLink = 1;
  std::array<PictureRecord, kMostPictures> pictures{};
  std::uint8_t pictureCount = 0;
  BodyCells cells{};  // written by the drawing of pages alone
};

// What drawing a page needs.
struct PageView {
  graphics::Graphics& g;
  archive::Store& store;
  Page& page;
};

// Opens a stored text file at page n: the first window, the title into the
// header, and the walk positioned at the page's first byte. False when the
// name is not in the directory (nothing changes then).
bool OpenStoredTextFile(PageView v, const String255& name, std::uint16_t n);
void DrawPage(PageView v);
void ShowHeaderTitle(PageView v, const String255& text, bool draw);
// The title centred in 52 cells as the header shows it (first 51 and the last character when longer).
String255 CentredTitle(const String255& text);
void DrawPageCounter(PageView v);
void DrawLink(PageView v, std::uint8_t number, bool highlighted);

bool NextPagePossible(const Page& page);
void NextPageStep(PageView v);
void PreviousPageStep(PageView v);
void FirstPageStep(PageView v);

// A character cell of the font, in pixels.
inline constexpr std::uint16_t kCellWidth = 8;
inline constexpr std::uint16_t kCellHeight = 16;
// The screen position of a body cell (line 1 to 18, column 0 to 79).
constexpr std::uint16_t CellX(unsigned column) { return static_cast<std::uint16_t>(12 + kCellWidth * column); }
constexpr std::uint16_t CellY(unsigned line) { return static_cast<std::uint16_t>(100 + kCellHeight * line); }
// The header's title and page counter, on one text row above the body.
inline constexpr std::uint16_t kHeaderX = 41;
inline constexpr std::uint16_t kHeaderY = 80;
inline constexpr std::uint16_t kCounterX = 530;
// The glyph a cell is blanked with, drawn in colour 0 on 0.
inline constexpr std::uint8_t kFullBlock = 219;

// Blanks body line `line` from column `from` to its end.
void BlankCells(graphics::Screen& screen, unsigned line, unsigned from = 0);
// The body was drawn over by something that is no page (a full-screen
// picture, the search's blanking): none of its cells shows text any more.
void ClearBodyCells(Page& page);
// The page counter as it shows: "007/012".
String255 PageCounterText(unsigned page, unsigned count);

}  // namespace vmx::viewer
