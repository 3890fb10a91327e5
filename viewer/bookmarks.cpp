/*
 * Moves bookmarks between the page on the screen, the settings that keep them, and pages written
 * into the store. SetBookmark fills a slot, BookmarkTarget turns it back into a place to go, and
 * the two page writers send lines through the generated-page functions, then record the new size
 * in the directory.
 */
#include "viewer/bookmarks.h"

#include "archive/markup_writer.h"
#include "common/code_page.h"
#include "viewer/generated_page.h"

namespace vmx::viewer {
namespace {

constexpr auto kBookmarksTitle = "Könyvjelzők"_cp;

// A slot's page number is right-aligned in three places; longer numbers take their width.
constexpr std::size_t kPageWidth = 3;

// An empty slot ends after its number, without a link. Slot 2 with the title Foo and page 7 reads
// "#2: Foo,   7. OLDAL".
String255 SlotLine(std::size_t slot, const BookmarkRecord& b) {
  archive::MarkupWriter line;
  line.Blanks(3).Colour(4).Text(" #").Decimal(static_cast<std::uint32_t>(slot)).Text(": ").Colour(0);
  if (b.name.Empty()) return line.Line();
  return line.LinkStart(b.name, b.page, kPageWidth)
      .Text(b.title)
      .Text(", ")
      .Decimal(b.page, kPageWidth)
      .Text(". OLDAL")
      .LinkEnd()
      .Line();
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
  // The selected link is not compared, so a bookmark that differs from the screen only in its link
  // leads nowhere.
  if (b.name == v.store.directory[v.page.entry].name && b.page == v.page.currentPage) return std::nullopt;
  return PageTarget{String255(b.name), b.page, b.link};
}

void WriteGonePage(Viewer& v, std::size_t slot) {
  archive::Store& store = v.store;
  const BookmarkRecord b = v.settings.Bookmark(slot);
  GeneratedPage out = StartGeneratedPage(store, b.name);
  // Starting a page only looks up its entry and position, so returning here leaves the stored page
  // untouched.
  if (out.entry == 0 || !archive::PageGone(store.directory[out.entry])) return;
  WriteGeneratedLine(store, out, String255(b.title));
  FinishGeneratedPage(store, out);
  store.directory[out.entry].size = out.byteCount;
  store.directory[out.entry].pageCount = 1;
}

void BuildBookmarkPage(Viewer& v) {
  archive::Store& store = v.store;
  GeneratedPage out = StartGeneratedPage(store, Name12(archive::kBookmarkPage));
  if (out.entry == 0) return;
  WriteGeneratedLine(store, out, String255(kBookmarksTitle.Span()));
  WriteGeneratedLine(store, out, archive::MarkupWriter().Blanks(31).Colour(4).Text(kBookmarksTitle).Colour(0).Line());
  WriteGeneratedLine(store, out, archive::MarkupWriter().LineEnd().LineEnd().Line());
  // Empty slots are listed too, so each line keeps the number of its slot.
  for (std::size_t slot = 0; slot < kBookmarkSlots; ++slot) {
    WriteGeneratedLine(store, out, SlotLine(slot, v.settings.Bookmark(slot)));
  }
  FinishGeneratedPage(store, out);
  // The count covers only lines that were stored; one that no longer fitted is not in it.
  store.directory[out.entry].size = out.byteCount;
  store.directory[out.entry].pageCount = 1;
}

}  // namespace vmx::viewer
