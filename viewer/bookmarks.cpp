#include "viewer/bookmarks.h"

#include "common/code_page.h"
#include "viewer/generated_page.h"

namespace vmx::viewer {
namespace {

constexpr auto kBookmarksTitle = "Könyvjelzők"_cp;

// A page number right-aligned in three places; longer numbers take their width.
String255 PageField(std::uint16_t page) {
  std::string digits = std::to_string(page);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return String255(digits);
}

String255 SlotLine(std::size_t slot, const BookmarkRecord& b) {
  String255 line("   ");
  line.Append(kEscape);
  line.Append("4 #");
  line.Append(static_cast<std::uint8_t>('0' + slot));
  line.Append(": ");
  line.Append(kEscape);
  line.Append("0");
  if (b.name.Empty()) return line;
  const String255 page = PageField(b.page);
  line.Append(kEscape);
  line.Append("'");
  line.Append(b.name);
  line.Append(":");
  line.Append(page);
  line.Append("'");
  line.Append(TextForMarkup(b.title));
  line.Append(", ");
  line.Append(page);
  line.Append(". OLDAL");
  line.Append(kEscape);
  line.Append(kEscape);
  return line;
}

}  // namespace

void SetBookmark(Viewer& v, std::size_t slot) {
  BookmarkRecord b;
  b.name = v.store.directory[v.page.entry].name;
  b.page = v.page.currentPage;
  b.link = v.page.selectedLink;
  b.title = v.page.headerTitle;
  v.settings.SetBookmark(slot, b);
}

std::optional<PageTarget> BookmarkTarget(Viewer& v, std::size_t slot) {
  const BookmarkRecord b = v.settings.Bookmark(slot);
  if (b.name.Empty() || archive::FindEntry(v.store.directory, b.name) == 0) return std::nullopt;
  if (b.name == v.store.directory[v.page.entry].name && b.page == v.page.currentPage) return std::nullopt;
  return PageTarget{String255(b.name), b.page, b.link};
}

void WriteGonePage(Viewer& v, std::size_t slot) {
  archive::Store& store = v.store;
  const BookmarkRecord b = v.settings.Bookmark(slot);
  GeneratedPage out = StartGeneratedPage(store, b.name);
  if (out.entry == 0 || !archive::PageGone(store.directory[out.entry])) return;
  WriteGeneratedLine(store, out, String255(b.title));
  FinishGeneratedPage(store, out);
  store.directory[out.entry].size = out.byteCount;
  store.directory[out.entry].pageCount = 1;
}

void BuildBookmarkPage(Viewer& v) {
  archive::Store& store = v.store;
  GeneratedPage out = StartGeneratedPage(store, Name12("BOOKMARK.TXT"));
  if (out.entry == 0) return;
  WriteGeneratedLine(store, out, String255(kBookmarksTitle.Span()));
  String255 heading(std::string(31, ' '));
  heading.Append(kEscape);
  heading.Append("4");
  heading.Append(kBookmarksTitle.Span());
  heading.Append(kEscape);
  heading.Append("0");
  WriteGeneratedLine(store, out, heading);
  WriteGeneratedLine(store, out, String255("\r\n\r\n"));
  for (std::size_t slot = 0; slot < kBookmarkSlots; ++slot) {
    WriteGeneratedLine(store, out, SlotLine(slot, v.settings.Bookmark(slot)));
  }
  FinishGeneratedPage(store, out);
  store.directory[out.entry].size = out.byteCount;
  store.directory[out.entry].pageCount = 1;
}

}  // namespace vmx::viewer
