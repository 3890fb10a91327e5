#include "viewer/search.h"

#include <vector>

#include "archive/page_reader.h"
#include "common/code_page.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/pointer.h"
#include "viewer/generated_page.h"

namespace vmx::viewer {
namespace {

constexpr std::size_t kCountedPages = 1000;
constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;

String255 Decimal(std::uint32_t n) { return String255(std::to_string(n)); }

// Finds every occurrence of the word in a stream of bytes, one after
// another and without overlap: after a mismatch the bytes already matched
// are tried again as the word's start, so a repeated beginning ("AAB" in
// "AAAB") is not missed.
class WordMatcher {
 public:
  explicit WordMatcher(std::span<const std::uint8_t> word) : word_(word.begin(), word.end()), fallback_(word.size(), 0) {
    for (std::size_t i = 1, k = 0; i < word_.size(); ++i) {
      while (k > 0 && word_[i] != word_[k]) k = fallback_[k - 1];
      if (word_[i] == word_[k]) ++k;
      fallback_[i] = k;
    }
  }
  // True when `c` completes an occurrence.
  bool Feed(std::uint8_t c) {
    if (word_.empty()) return false;
    while (matched_ > 0 && c != word_[matched_]) matched_ = fallback_[matched_ - 1];
    if (c == word_[matched_]) ++matched_;
    if (matched_ < word_.size()) return false;
    matched_ = 0;
    return true;
  }

 private:
  std::vector<std::uint8_t> word_;
  std::vector<std::size_t> fallback_;
  std::size_t matched_ = 0;
};

struct FileHits {
  String255 title;
  std::vector<std::uint32_t> perPage = std::vector<std::uint32_t>(kCountedPages + 1, 0);
};

FileHits ScanFile(archive::Store& store, std::size_t entry, std::span<const std::uint8_t> upperWord) {
  FileHits hits;
  WordMatcher matcher(upperWord);
  std::uint32_t lines = 0;
  bool collecting = true;
  archive::LoadFirstWindowOf(store, entry);
  const std::int64_t size = store.directory[entry].size;
  std::int32_t storedPos = 1, windowIndex = 1;
  while (storedPos <= size) {
    const std::uint8_t b = archive::WindowByte(store, windowIndex);
    const std::uint8_t c = archive::UpperCaseByte(b);
    if (c == kCarriageReturn) {
      ++lines;
      collecting = false;
    } else if (collecting) {
      hits.title.Append(b);
    }
    if (matcher.Feed(c)) {
      // Line 0 is the title line, which belongs to no page.
      const std::uint32_t page = (lines + kBodyLines - 1) / kBodyLines;
      if (page >= 1 && page <= kCountedPages) ++hits.perPage[page];
    }
    ++storedPos;
    ++windowIndex;
    archive::SlideWindow(store, storedPos, windowIndex);
  }
  return hits;
}

String255 ResultLine(const Name12& name, const String255& centredTitle, std::uint32_t page, std::uint32_t count) {
  String255 line;
  line.Append(kEscape);
  line.Append(std::uint8_t{'\''});
  line.Append(name);
  line.Append(":");
  line.Append(Decimal(page));
  line.Append("'");
  line.Append(centredTitle);
  line.Append("  ");
  line.Append(Decimal(page));
  line.Append(".OLDAL");
  line.Append(kEscape);
  line.Append(kEscape);
  line.Append(": ");
  line.Append(Decimal(count));
  line.Append(" találat"_cp);
  return line;
}

String255 SearchTitle(const ShortString<kLongestWord>& word) {
  String255 title("Keresés: "_cp.Span());
  title.Append(word);
  return title;
}

void ShowWaitingLine(Viewer& v) {
  graphics::HideUiColours(v.pc);
  for (unsigned row = 0; row < kBodyLines; ++row) {
    for (unsigned column = 0; column < kColumns; ++column) {
      graphics::DrawGlyph(v.g.screen, CellX(column), static_cast<std::uint16_t>(116 + 16 * row), 0, 0, kFullBlock);
    }
  }
  graphics::DrawText(v.g.screen, 270, 220, graphics::kTextColour, 0, "Keresem....."_cp);
  graphics::ShowUiColours(v.pc, v.g.ui);
}

}  // namespace

bool SearchPrompt(Viewer& v) {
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
    } else if (key == kBackspace) {
      word.RemoveLast();
    } else if (key >= 32) {
      word.Append(key);
    }
  } while (key != kEnter && key != kEsc);

  if (key == kEsc) {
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
  GeneratedPage out = StartGeneratedPage(store, Name12("SEARCH.TXT"));
  if (out.entry == 0) return;
  ShowHeaderTitle(v.View(), SearchTitle(word), false);
  WriteGeneratedLine(store, out, SearchTitle(word));
  String255 heading("           ");
  heading.Append(kEscape);
  heading.Append("4");
  heading.Append(v.page.headerTitle);
  heading.Append(kEscape);
  heading.Append("0");
  heading.Append(std::uint8_t{13});
  heading.Append(std::uint8_t{10});
  WriteGeneratedLine(store, out, heading);
  out.lineCount = 2;

  ShortString<kLongestWord> upper = word;
  archive::UpperCaseName(upper);
  for (std::size_t i = 1; i <= store.directory.Count(); ++i) {
    const archive::DirectoryEntry& e = store.directory[i];
    if (!(archive::NameType(e.name) == "TXT") || e.name == "SEARCH.TXT" || e.name == "KILEP.TXT") continue;
    const FileHits hits = ScanFile(store, i, upper.Bytes());
    const String255 centred = CentredTitle(hits.title);
    for (std::uint32_t p = 1; p <= e.pageCount && p <= kCountedPages; ++p) {
      if (hits.perPage[p] == 0) continue;
      WriteGeneratedLine(store, out, ResultLine(e.name, centred, p, hits.perPage[p]));
      ++out.lineCount;
    }
  }
  archive::DirectoryEntry& search = store.directory[out.entry];
  search.size = out.byteCount;
  search.pageCount = static_cast<std::uint16_t>((out.lineCount + kBodyLines - 1) / kBodyLines);
}

}  // namespace vmx::viewer
