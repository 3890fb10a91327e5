#include "archive/markup_walker.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "archive/directory.h"
#include "archive/page_reader.h"

namespace vmx::archive {
namespace {

// A link's page: decimal digits after optional blanks; anything else is page 0.
std::int16_t LinkPage(const String255& text) {
  std::string_view digits = text.View();
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  std::int16_t page = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), page);
  // Parsing stops at the first non-digit, so the end pointer is compared too: "12a" gives 0, and
  // so does 40000, which overflows 16 bits.
  if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return 0;
  return page;
}

}  // namespace

void StoredCursor::Forward() {
  ++storedPos;
  ++windowIndex;
  SlideWindow(store, storedPos, windowIndex);
}

void StoredCursor::Back() {
  --storedPos;
  --windowIndex;
  SlideWindow(store, storedPos, windowIndex);
}

void StoredCursor::Slide() { SlideWindow(store, storedPos, windowIndex); }

String255 ReadTitle(StoredCursor cursor) {
  String255 title;
  while (!cursor.AtEnd() && cursor.Byte() != kCarriageReturn) {
    title.Append(cursor.Byte());
    cursor.Forward();
  }
  cursor.Forward();
  cursor.Forward();
  return title;
}

void SkipLines(StoredCursor cursor, std::uint32_t lines) {
  for (; lines > 0 && !cursor.AtEnd(); --lines) {
    while (!cursor.AtEnd() && cursor.Byte() != kCarriageReturn) cursor.Forward();
    cursor.Forward();
    cursor.Forward();
  }
}

void NextPageStep(StoredCursor cursor) {
  cursor.Forward();
  cursor.Forward();
}

void PreviousPageStep(StoredCursor cursor, std::uint8_t linesLeft, std::uint32_t titleEnd) {
  // After a full page the walk passes the 17 line feeds of this page's first
  // 17 lines, the 18 of the page before and the one that ends the page before that.
  // A text that ends in a lone carriage return leaves the walk two bytes past
  // its end; the byte between belongs to no text, whatever the window holds
  // there (the next stored file, descrambled or not), and is no line feed.
  for (unsigned repeat = 0; repeat < linesLeft + 17u; ++repeat) {
    do {
      if (cursor.storedPos <= static_cast<std::int64_t>(titleEnd)) break;
      cursor.Back();
    } while (cursor.AtEnd() || cursor.Byte() != kLineFeed);
  }
  cursor.Forward();
}

void FirstPageStep(StoredCursor cursor, std::uint32_t titleEnd) {
  cursor.storedPos = static_cast<std::int32_t>(titleEnd + 1);
  cursor.windowIndex = kReloadWindow;
  cursor.Slide();
}

const MarkupItem& MarkupWalker::Yield(MarkupItemKind kind, std::int32_t from) {
  item_.kind = kind;
  item_.line = line_;
  item_.column = column_;
  item_.position = from;
  // Counts up to where the cursor stands now, so it must be stepped past the item before this
  // call. A long unclosed name is capped at 255 to fit the byte.
  item_.length = static_cast<std::uint8_t>(std::min<std::int32_t>(cursor_.storedPos - from, 255));
  return item_;
}

void MarkupWalker::ReadLinkTarget() {
  item_.name = {};
  item_.page = 0;
  // A colon after at least one byte of the name starts the page number.
  while (!cursor_.AtEnd() && cursor_.Byte() != '\'') {
    item_.name.Append(UpperCaseByte(cursor_.Byte()));
    cursor_.Forward();
    if (!cursor_.AtEnd() && cursor_.Byte() == ':') {
      String255 pageText;
      cursor_.Forward();
      // Stops on the closing quote, which then ends the outer loop as well: NEWS.TXT:3 gives the
      // name NEWS.TXT and page 3.
      ReadUpTo('\'', [&](std::uint8_t b) { pageText.Append(b); });
      item_.page = LinkPage(pageText);
    }
  }
}

const MarkupItem& MarkupWalker::NextSpecial() {
  for (;;) {
    if (cursor_.AtEnd()) return Yield(MarkupItemKind::kFileEnd, cursor_.storedPos);
    const std::int32_t from = cursor_.storedPos;
    const std::uint8_t b = cursor_.Byte();
    if (b == kCarriageReturn) {
      // The cursor stays on the carriage return, where NextPageStep expects it.
      if (walk_ == MarkupWalk::kPage && line_ == kBodyLines) return Yield(MarkupItemKind::kPageFull, from);
      Yield(MarkupItemKind::kLineEnd, from);
      cursor_.Forward();
      item_.byte = cursor_.AtEnd() ? 0 : cursor_.Byte();
      if (walk_ == MarkupWalk::kPage || (!cursor_.AtEnd() && cursor_.Byte() == kLineFeed)) cursor_.Forward();
      // Yield ran before the steps, so the length is set again: 2 when the second byte was taken,
      // 1 when it is left to be read as text.
      item_.length = static_cast<std::uint8_t>(cursor_.storedPos - from);
      if (line_ < 0xFFFF) ++line_;
      column_ = 0;
      return item_;
    }
    if (b == kEndOfFile) {
      cursor_.Forward();
      item_.byte = b;
      return Yield(MarkupItemKind::kSkipped, from);
    }
    // Reached after a dropped escape: for 0xEF and then A, the second round finds A and Next
    // yields it as a plain character.
    if (b != kEscape) return Next();

    cursor_.Forward();
    if (cursor_.AtEnd()) return Yield(MarkupItemKind::kFileEnd, cursor_.storedPos);
    const std::uint8_t d = cursor_.Byte();
    if (d == kEscape) {
      cursor_.Forward();
      item_.colour = linkColour_;
      return Yield(MarkupItemKind::kLinkEnd, from);
    }
    if (d >= '0' && d <= '4') {
      cursor_.Forward();
      item_.colour = kMarkupColours[d - '0'];
      return Yield(MarkupItemKind::kColour, from);
    }
    if (d == '"') {
      item_.name = {};
      cursor_.Forward();
      ReadUpTo('"', [&](std::uint8_t c) { item_.name.Append(UpperCaseByte(c)); });
      cursor_.Forward();
      return Yield(MarkupItemKind::kPicture, from);
    }
    if (d == '\'') {
      cursor_.Forward();
      ReadLinkTarget();
      // Must come before the link colour overwrites the item's. Text in 227 returns to 227 at the
      // link end, even if a colour code inside the link changed it.
      linkColour_ = item_.colour;
      item_.colour = kLinkTextColour;
      cursor_.Forward();
      return Yield(MarkupItemKind::kLinkStart, from);
    }
    // Any other code byte is read again as an ordinary byte: the escape alone is dropped.
  }
}

}  // namespace vmx::archive
