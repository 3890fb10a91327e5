#include "viewer/page_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "archive/markup_walker.h"
#include "archive/page_reader.h"
#include "common/code_page.h"

namespace vmx::viewer {
namespace {

// What a walk through the page reader changes: the page buffer, whose window
// it is, and where the archive (or its extended-memory copy) stands. Put back
// when the walk ends, however it ends.
class ReaderState {
 public:
  explicit ReaderState(archive::Store& store)
      : store_(store),
        window_(store.pageBuffer.bytes.begin(), store.pageBuffer.bytes.end()),
        entry_(store.currentEntry),
        cursor_(store.xms.cursor),
        status_(store.xms.status),
        position_(store.file && store.file->IsOpen() ? std::optional(store.file->Position()) : std::nullopt) {}
  ReaderState(const ReaderState&) = delete;
  ReaderState& operator=(const ReaderState&) = delete;
  ~ReaderState() {
    std::copy(window_.begin(), window_.end(), store_.pageBuffer.bytes.begin());
    store_.currentEntry = entry_;
    store_.xms.cursor = cursor_;
    store_.xms.status = status_;
    if (position_ && store_.file && store_.file->IsOpen()) {
      try {
        store_.file->Seek(*position_);
      } catch (...) {
        // A file that could be read a moment ago and cannot be set back
        // fails the magazine's own next read, which reports it.
      }
    }
  }

 private:
  archive::Store& store_;
  std::vector<std::uint8_t> window_;
  std::size_t entry_;
  std::uint32_t cursor_;
  std::uint16_t status_;
  std::optional<std::uint32_t> position_;
};

// Code-page cells as UTF-8 without the blanks at the end; byte 0 draws nothing.
std::string Utf8Line(std::span<const std::uint8_t> cells) {
  std::size_t end = cells.size();
  while (end > 0 && (cells[end - 1] == ' ' || cells[end - 1] == 0)) --end;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) AppendUtf8(out, cells[i] == 0 ? U' ' : kCodePageToUnicode[cells[i]]);
  return out;
}

}  // namespace

std::string PageText(archive::Store& store, const Page& page) {
  if (page.entry == 0) return {};
  std::array<std::vector<std::uint8_t>, kBodyLines> lines;
  {
    const ReaderState saved(store);
    store.currentEntry = page.entry;
    std::int32_t storedPos = page.drawnFrom;
    std::int32_t windowIndex = archive::kReloadWindow;
    archive::StoredCursor cursor{store, page.size, storedPos, windowIndex};
    cursor.Slide();
    archive::MarkupWalker walker(cursor, archive::MarkupWalk::kPage);
    for (;;) {
      const archive::MarkupItem& item = walker.Next();
      if (item.kind == archive::MarkupItemKind::kPageFull || item.kind == archive::MarkupItemKind::kFileEnd) break;
      if (item.kind == archive::MarkupItemKind::kCharacter && item.column < kColumns) {
        lines[item.line - 1].push_back(item.byte);
      }
    }
  }

  const auto title = page.headerTitle.Bytes();
  const auto first = std::find_if(title.begin(), title.end(), [](std::uint8_t c) { return c != ' ' && c != 0; });
  std::string text = Utf8Line({first, title.end()});
  text.push_back('\n');
  for (const std::vector<std::uint8_t>& cells : lines) {
    text += Utf8Line(cells);
    text.push_back('\n');
  }
  return text;
}

}  // namespace vmx::viewer
