// libFuzzer target for the settings file and the bookmarks it holds: any
// bytes as VELMORAX.CFG, loaded, every bookmark followed as the viewer
// follows it, the bookmark page built and drawn with its links followed,
// one bookmark set, and the record saved and loaded back unchanged. The
// first input byte chooses the store (extended memory or the archive file),
// the page on the screen and the slot that is set; the rest is the file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "tests/fuzz/fuzz_rig.h"
#include "viewer/bookmarks.h"
#include "viewer/page_layout.h"
#include "viewer/settings.h"
#include "viewer/viewer.h"

namespace {

using namespace vmx;

// A small issue with the names the sample issue's bookmarks use.
struct StoredPage {
  const char* name;
  std::string text;
  std::uint16_t pageCount;
};

std::string Lines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + " \xEF'KOD.TXT:2'to the code\xEF\xEF\r\n";
  return s;
}

std::vector<StoredPage> Pages() {
  return {
      {"FOMENU.TXT",
       "Menu\r\n\xEF'ZENE.TXT'Music\xEF\xEF  \xEF'BOOKMARK.TXT'Bookmarks\xEF\xEF  \xEF'NOPE.TXT:9'x\xEF\xEF\r\n", 1},
      {"ZENE.TXT", "Music\r\n" + Lines(50), 3},
      {"KOD.TXT", "Code\r\n" + Lines(20), 2},
      {"BOOKMARK.TXT", std::string(10000, ' '), 0},
      {"SEARCH.TXT", "Search\r\n" + std::string(71, ' '), 0},
  };
}

// The small issue in both stores (the archive file with a key of 0), and
// the settings file.
struct Rig {
  fuzz::TwoStores stores{"settings-fuzz", 0};
  fuzz::ScratchFile settingsFile{"settings-fuzz", "cfg"};

  Rig() {
    std::vector<std::uint8_t> bytes;
    archive::ArchiveDirectory directory;
    for (const StoredPage& p : Pages()) {
      directory.entries.push_back({Name12(p.name), static_cast<std::uint32_t>(bytes.size()),
                                   static_cast<std::uint32_t>(p.text.size()), p.pageCount});
      bytes.insert(bytes.end(), p.text.begin(), p.text.end());
    }
    stores.Load(directory, bytes);
  }
};

// As the viewer shows a page: the selection from the history or the
// bookmark, and a selection the page does not have falls back to the first.
void Show(viewer::Viewer& v, const String255& name, std::uint16_t page, std::uint16_t link) {
  v.page.selectedLink = 1;
  if (!viewer::OpenStoredTextFile(v.View(), name, page)) return;
  if (link > 0) v.page.selectedLink = static_cast<std::uint8_t>(link & 0xFF);
  viewer::DrawPage(v.View());
  if (v.page.selectedLink > v.page.linkCount) v.page.selectedLink = v.page.linkCount > 0 ? 1 : 0;
  if (v.page.linkCount > 0) viewer::DrawLink(v.View(), v.page.selectedLink, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  rig.settingsFile.Write({data + 1, std::min<std::size_t>(size - 1, 4096)});
  viewer::Viewer& v = (control & 1) != 0 ? *rig.stores.fileViewer : *rig.stores.memoryViewer;
  v.settings = viewer::LoadSettings(rig.settingsFile.Path());

  const std::vector<StoredPage> pages = Pages();
  const StoredPage& onScreen = pages[(control >> 1) % pages.size()];
  Show(v, String255(onScreen.name), static_cast<std::uint16_t>((control >> 4) & 3), 0);
  for (std::size_t slot = 0; slot < viewer::kBookmarkSlots; ++slot) {
    if (const auto target = viewer::BookmarkTarget(v, slot)) Show(v, target->name, target->page, target->link);
  }

  viewer::BuildBookmarkPage(v);
  Show(v, String255("BOOKMARK.TXT"), 0, 0);
  const viewer::Page listed = v.page;
  for (std::uint8_t n = 1; n <= listed.linkCount; ++n) {
    const viewer::LinkRecord& link = listed.links[n - 1];
    if (archive::FindEntry(v.store.directory, link.target) != 0) {
      Show(v, String255(link.target), static_cast<std::uint16_t>(link.page), 0);
    }
  }

  viewer::SetBookmark(v, (control >> 6) % viewer::kBookmarkSlots);
  viewer::SaveSettings(v.settings, rig.settingsFile.Path());
  if (viewer::LoadSettings(rig.settingsFile.Path()).bytes != v.settings.bytes) std::abort();
  return 0;
}
