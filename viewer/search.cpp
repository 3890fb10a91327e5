#include "viewer/search.h"

#include <algorithm>
#include <vector>

#include "archive/markup_writer.h"
#include "archive/page_reader.h"
#include "common/code_page.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/pointer.h"
#include "viewer/generated_page.h"
#include "viewer/input.h"
#include "viewer/word_scan.h"

namespace vmx::viewer {
namespace {

// Hits on later pages of a file are dropped.
constexpr std::size_t kCountedPages = 1000;

struct FileHits {
  String255 title;
  // One more than the pages counted, so that the page number itself is the index; element 0 stays
  // unused.
  std::vector<std::uint32_t> perPage = std::vector<std::uint32_t>(kCountedPages + 1, 0);
};

// What has to survive from one window of a file to the next: the word scan, the counts, and
// whether the title is still being read.
struct Scan {
  WordScan words;
  FileHits hits;
  bool collecting = true;

  void Count(std::uint32_t lines) {
    // Line 0 is the title line, which belongs to no page.
    const std::uint32_t page = (lines + kBodyLines - 1) / kBodyLines;
    if (page >= 1 && page <= kCountedPages) ++hits.perPage[page];
  }

  // The title: every byte before the first carriage return, as stored.
  void CollectTitle(std::span<const std::uint8_t> bytes) {
    // Without a carriage return in this run, collecting stays true and the title goes on with the
    // next one.
    for (std::size_t i = 0; i < bytes.size() && collecting; ++i) {
      if (bytes[i] == kCarriageReturn) {
        collecting = false;
        break;
      }
      hits.title.Append(bytes[i]);
    }
  }
};

// The word must arrive in upper case; SearchArticles converts it once for all files.
FileHits ScanFile(archive::Store& store, std::size_t entry, std::span<const std::uint8_t> upperWord) {
  Scan scan{WordScan(upperWord), {}};
  archive::LoadFirstWindowOf(store, entry);
  const std::int64_t size = store.directory[entry].size;
  std::int32_t storedPos = 1, windowIndex = 1;
  // Both positions count from 1, hence the + 1 when the bytes left are worked out. An empty file
  // skips the loop and yields an empty title and no hits.
  while (storedPos <= size) {
    // The bytes the window holds of the file, walked in one run; the scan
    // carries what straddles into the next window.
    const auto run = static_cast<std::size_t>(
        std::min<std::int64_t>(std::int64_t{archive::kBufferBytes} - windowIndex + 1, size - storedPos + 1));
    const std::span<const std::uint8_t> bytes(&store.pageBuffer.At(windowIndex), run);
    if (scan.collecting) scan.CollectTitle(bytes);
    scan.words.Walk(bytes, [&](std::uint32_t lines) { scan.Count(lines); });
    storedPos += static_cast<std::int32_t>(run);
    windowIndex += static_cast<std::int32_t>(run);
    // A run that used up the window leaves windowIndex one past its end. Without the slide the
    // next run would be 0 bytes long and the loop would not advance.
    archive::SlideWindow(store, storedPos, windowIndex);
  }
  // A member of a local variable is not moved on return by itself; this saves copying the
  // counters.
  return std::move(scan.hits);
}

// The numbers go in without leading zeros or blanks; the article's title
// goes in as its file holds it.
String255 ResultLine(const Name12& name, const String255& centredTitle, std::uint32_t page, std::uint32_t count) {
  return archive::MarkupWriter()
      .LinkStart(name, page)
      .Verbatim(centredTitle.Bytes())
      .Text("  ")
      .Decimal(page)
      .Text(".OLDAL")
      .LinkEnd()
      .Text(": ")
      .Decimal(count)
      .Text(" találat"_cp)
      .Line();
}

String255 SearchTitle(const ShortString<kLongestWord>& word) {
  String255 title("Keresés: "_cp.Span());
  title.Append(word);
  return title;
}

void ShowWaitingLine(Viewer& v) {
  graphics::HideUiColours(v.pc);
  for (unsigned line = 1; line <= kBodyLines; ++line) BlankCells(v.g.screen, line);
  ClearBodyCells(v.page);
  graphics::DrawText(v.g.screen, 270, 220, graphics::kTextColour, 0, "Keresem....."_cp);
  graphics::ShowUiColours(v.pc, v.g.ui);
}

}  // namespace

bool SearchPrompt(Viewer& v) {
  const KeyboardOnly keyboardOnly(v.pc, platform::Typing::kText);
  graphics::HidePointer(v.g.screen, v.g.pointer);
  const Title60 kept = v.page.headerTitle;
  ShortString<kLongestWord> word;
  std::uint8_t key = 0;
  do {
    ShowHeaderTitle(v.View(), String255(word), true);
    key = v.pc.ReadKey();
    if (key == 0) {
      // Keys without a character add nothing to the word.
      v.pc.ReadKey();
    } else if (key == character::kBackspace) {
      word.RemoveLast();
    } else if (key >= 32) {
      word.Append(key);
    }
  } while (key != character::kEnter && key != character::kEsc);

  if (key == character::kEsc) {
    v.page.headerTitle = kept;
    ShowHeaderTitle(v.View(), String255(kept), true);
    graphics::ShowPointer(v.g.screen, v.g.pointer);
    return false;
  }
  ShowHeaderTitle(v.View(), SearchTitle(word), true);
  PushHistory(v.history, v.store.directory[v.page.entry].name, v.page.currentPage, v.page.selectedLink);
  ShowWaitingLine(v);
  SearchArticles(v, word);
  graphics::ShowPointer(v.g.screen, v.g.pointer);
  return true;
}

void SearchArticles(Viewer& v, const ShortString<kLongestWord>& word) {
  archive::Store& store = v.store;
  GeneratedPage out = StartGeneratedPage(store, Name12(archive::kSearchPage));
  if (out.entry == 0) return;
  ShowHeaderTitle(v.View(), SearchTitle(word), false);
  const bool titled = WriteGeneratedLine(store, out, SearchTitle(word));
  // The heading brings the empty line after it along.
  const String255 heading =
      archive::MarkupWriter().Blanks(11).Colour(4).Text(v.page.headerTitle).Colour(0).LineEnd().Line();
  if (titled && WriteGeneratedLine(store, out, heading)) out.lineCount = 2;

  ShortString<kLongestWord> upper = word;
  archive::UpperCaseName(upper);
  for (std::size_t i = 1; i <= store.directory.Count(); ++i) {
    const archive::DirectoryEntry& e = store.directory[i];
    if (!(archive::NameType(e.name) == "TXT") || e.name == archive::kSearchPage || e.name == archive::kExitPage)
      continue;
    const FileHits hits = ScanFile(store, i, upper.Bytes());
    const String255 centred = CentredTitle(hits.title);
    for (std::uint32_t p = 1; p <= e.pageCount && p <= kCountedPages; ++p) {
      if (hits.perPage[p] == 0) continue;
      if (WriteGeneratedLine(store, out, ResultLine(e.name, centred, p, hits.perPage[p]))) ++out.lineCount;
    }
  }
  FinishGeneratedPage(store, out);
  archive::DirectoryEntry& search = store.directory[out.entry];
  search.size = out.byteCount;
  // A word found on most pages of a large issue gives more than 65535 result
  // lines; the page count the directory keeps in 16 bits needs 18 times more.
  const std::uint32_t pages = (out.lineCount + kBodyLines - 1) / kBodyLines;
  search.pageCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(pages, 0xFFFF));
}

}  // namespace vmx::viewer
