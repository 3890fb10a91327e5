#pragma once
// The one walk through the page markup of stored text files. A title line,
// then body lines in which the escape byte 0xEF brings colours, links and
// pictures; the walker reads them through the page reader's window and hands
// out what the text holds, one item at a time. Drawing a page (whose copy
// reads what the drawing left), exporting an article and writing it as a web
// page are its clients, so the table of codes lives here and nowhere else. Every walk stops at the end of
// the stored file, whatever the bytes say.

#include <array>
#include <cstdint>

#include "archive/store.h"
#include "common/short_string.h"

namespace vmx::archive {

inline constexpr std::uint8_t kEscape = 0xEF;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kEndOfFile = 26;
inline constexpr std::uint8_t kBodyLines = 18;
inline constexpr std::uint8_t kColumns = 80;
inline constexpr std::size_t kMostLinks = 50;
inline constexpr std::size_t kMostPictures = 50;
// The palette indexes the markup colours text in: normal text, a link's text,
// then the colour codes 0 to 4.
inline constexpr std::uint8_t kNormalTextColour = 224;
inline constexpr std::uint8_t kLinkTextColour = 225;
inline constexpr std::array<std::uint8_t, 5> kMarkupColours = {224, 227, 228, 229, 230};
// A window index above the window, which makes the reader load the window
// that starts at the walk.
inline constexpr std::int32_t kReloadWindow = 600000;

// A place in the stored file whose window is in the page buffer: the stored
// position (from 1) and the same byte's index in the window, stepped
// together. The two numbers belong to whoever walks (the page on the screen
// keeps its own), so the cursor holds them by reference.
struct StoredCursor {
  Store& store;
  std::uint32_t size;
  std::int32_t& storedPos;
  std::int32_t& windowIndex;

  bool AtEnd() const { return storedPos > static_cast<std::int64_t>(size); }
  std::uint8_t Byte() const { return store.pageBuffer.At(windowIndex); }
  void Forward();
  void Back();
  // An ordinary character's step: the window is only slid once it is left.
  void ForwardInWindow() {
    ++storedPos;
    if (++windowIndex > static_cast<std::int32_t>(kBufferBytes)) Slide();
  }
  void Slide();
};

// The steps that find a page in the file.
// Reads the title line from the first byte and leaves the cursor on the
// first byte of the body; the title keeps its first 255 bytes.
String255 ReadTitle(StoredCursor cursor);
// Skips `lines` body lines (fewer when the file ends first).
void SkipLines(StoredCursor cursor, std::uint32_t lines);
// Whether a byte follows the line feed after the carriage return a full page stopped on.
inline bool NextPagePossible(std::int32_t storedPos, std::uint32_t size) {
  return std::int64_t{storedPos} + 1 < std::int64_t{size};
}
// From the carriage return a full page stopped on to the next page's first byte.
void NextPageStep(StoredCursor cursor);
// From the first byte of page p (3 or more) to that of page p - 1, given the
// line counter the drawing of page p left (19 after a full page).
void PreviousPageStep(StoredCursor cursor, std::uint8_t linesLeft, std::uint32_t titleEnd);
// To the first byte of the body, loading the window that starts there.
void FirstPageStep(StoredCursor cursor, std::uint32_t titleEnd);

enum class MarkupItemKind : std::uint8_t {
  kCharacter,  // `byte` in the cell of `line` and `column`; columns 80 and on take no cell
  kLineEnd,    // a carriage return ends `line` at `column`; the next item starts a new line
  kSkipped,    // byte 26, which takes no cell
  kColour,     // a colour code: `colour` is the text colour from here
  kLinkStart,  // a link to `name` at `page` (0: its first page); `colour` is the link colour
  kLinkEnd,    // `colour` is again the colour in force before the link start
  kPicture,    // the inline picture `name`, its corner at the cell of `line` and `column`
  kPageFull,   // the 18th line's carriage return: the page ends and the walk stays on it
  kFileEnd,    // the stored file has ended (also at once, when it had ended before)
};

struct MarkupItem {
  MarkupItemKind kind = MarkupItemKind::kFileEnd;
  std::uint8_t byte = 0;                    // a character's byte; a line end's second byte
  std::uint8_t colour = kNormalTextColour;  // the text colour after the item (a character's own)
  std::uint8_t length = 0;                  // stored bytes the item covers, from `position`
  std::uint16_t line = 1;                   // body line, from 1
  std::uint16_t column = 0;                 // cell column, from 0, stopping at 255
  std::int32_t position = 0;                // stored position of the item's first byte
  std::int16_t page = 0;                    // a link's page
  Name12 name;                              // a link's target or a picture's name, upper-case
};

// How far a walk goes and how it reads a line end.
enum class MarkupWalk : std::uint8_t {
  // The screen's: one page of 18 lines; the byte after a carriage return is
  // skipped unread, whatever it is.
  kPage,
  // The article export's: the whole body to the file's end; a carriage
  // return takes its line feed with it when one follows, and any other byte
  // after it is read again like all the rest.
  kArticle,
};

// Walks the body from the cursor, which must stand on the first byte of a
// line: line 1, column 0. The colours carry over from the text before (a
// page reached by the next-page step starts in the colour the previous one
// ended in), so the caller gives them and reads them back when it is done.
class MarkupWalker {
 public:
  MarkupWalker(StoredCursor cursor, MarkupWalk walk, std::uint8_t textColour = kNormalTextColour,
               std::uint8_t linkColour = kNormalTextColour)
      : cursor_(cursor), walk_(walk) {
    item_.kind = MarkupItemKind::kCharacter;  // nothing yielded yet
    item_.colour = textColour;
    linkColour_ = linkColour;
  }

  // The next item; after kPageFull or kFileEnd every call gives the same again.
  const MarkupItem& Next() {
    if (Ended()) return item_;
    const std::uint8_t b = cursor_.Byte();
    if (b != kEscape && b != kCarriageReturn && b != kEndOfFile && !cursor_.AtEnd()) {
      item_.kind = MarkupItemKind::kCharacter;
      item_.byte = b;
      item_.length = 1;
      item_.line = line_;
      item_.column = column_;
      item_.position = cursor_.storedPos;
      if (column_ < 255) ++column_;
      cursor_.ForwardInWindow();
      return item_;
    }
    return NextSpecial();
  }

  std::uint8_t TextColour() const { return item_.colour; }
  std::uint8_t LinkColour() const { return linkColour_; }  // the colour a link end returns to
  std::uint16_t Line() const { return line_; }
  std::uint16_t Column() const { return column_; }

 private:
  bool Ended() const { return item_.kind == MarkupItemKind::kPageFull || item_.kind == MarkupItemKind::kFileEnd; }
  const MarkupItem& NextSpecial();
  const MarkupItem& Yield(MarkupItemKind kind, std::int32_t from);
  // Steps over everything up to the next `closing` byte, handing each to `each`.
  template <typename Each>
  void ReadUpTo(std::uint8_t closing, Each each) {
    while (!cursor_.AtEnd() && cursor_.Byte() != closing) {
      each(cursor_.Byte());
      cursor_.Forward();
    }
  }
  void ReadLinkTarget();

  StoredCursor cursor_;
  MarkupWalk walk_;
  MarkupItem item_;
  std::uint8_t linkColour_;
  std::uint16_t line_ = 1;
  std::uint16_t column_ = 0;
};

}  // namespace vmx::archive
