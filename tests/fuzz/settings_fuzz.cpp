// libFuzzer target for the settings file and the bookmarks it holds: any
// bytes as VELMORAX.CFG, loaded, every bookmark followed as the viewer
// follows it, the bookmark page built and drawn with its links followed,
// one bookmark set, and the record saved and loaded back unchanged. The
// first input byte chooses the store (extended memory or the archive file),
// the page on the screen and the slot that is set; the rest is the file.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "graphics/graphics.h"
#include "graphics/screen.h"
#include "platform/headless/headless_backend.h"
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

struct Rig {
  std::unique_ptr<platform::Platform> pc;
  std::unique_ptr<graphics::Graphics> g;
  music::Music music;
  archive::Store inMemory;
  archive::Store inFile;
  std::unique_ptr<viewer::Viewer> memoryViewer;
  std::unique_ptr<viewer::Viewer> fileViewer;
  std::string settingsPath;
  std::string archivePath;

  Rig() {
    platform::Settings settings;
    settings.video = platform::VideoBackend::kHeadless;
    settings.audio = platform::AudioOutput::kNone;
    pc = std::make_unique<platform::Platform>(
        settings, std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, "/tmp"));
    g = std::make_unique<graphics::Graphics>(*pc);
    graphics::SetGraphicsMode(g->screen);
    music.soundEnabled = false;
    const std::string tag = std::to_string(::getpid());
    settingsPath = "/tmp/velmorax-settings-fuzz-" + tag + ".cfg";
    archivePath = "/tmp/velmorax-settings-fuzz-" + tag + ".dat";

    std::vector<std::uint8_t> bytes;
    archive::ArchiveDirectory directory;
    for (const StoredPage& p : Pages()) {
      directory.entries.push_back({Name12(p.name), static_cast<std::uint32_t>(bytes.size()),
                                   static_cast<std::uint32_t>(p.text.size()), p.pageCount});
      bytes.insert(bytes.end(), p.text.begin(), p.text.end());
    }
    for (archive::Store* s : {&inMemory, &inFile}) {
      s->directory = directory;
      s->memory = &pc->Memory();
      s->xms.driver = &pc->Xms();
      for (archive::DosBuffer* b : {&s->transferBuffer, &s->pageBuffer}) {
        const platform::FarPtr at = *pc->Memory().Allocate(archive::kBufferBytes);
        *b = {at, pc->Memory().Bytes(at, archive::kBufferBytes)};
      }
    }
    // Extended memory: the pages moved in through the transfer buffer, as the driver loads them.
    archive::XmsDetect(inMemory.xms);
    archive::XmsGetEntry(inMemory.xms);
    archive::XmsAllocate(inMemory.xms, 512);
    std::copy(bytes.begin(), bytes.end(), inMemory.transferBuffer.bytes.begin());
    archive::XmsMoveToExtended(inMemory.xms, inMemory.xms.handle, inMemory.transferBuffer.at,
                               static_cast<std::uint32_t>(bytes.size() + 1) & ~1u, 0);
    inMemory.xmsInUse = true;
    // Small memory: the archive file itself, with a key of 0.
    {
      std::ofstream out(archivePath, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    inFile.file = platform::DosFile::Open(archivePath, platform::DosFile::Access::kReadWrite);

    memoryViewer = std::make_unique<viewer::Viewer>(*pc, *g, inMemory, music);
    fileViewer = std::make_unique<viewer::Viewer>(*pc, *g, inFile, music);
  }
  ~Rig() {
    ::unlink(settingsPath.c_str());
    ::unlink(archivePath.c_str());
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
  {
    std::ofstream out(rig.settingsPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1),
              static_cast<std::streamsize>(std::min<std::size_t>(size - 1, 4096)));
  }
  viewer::Viewer& v = (control & 1) != 0 ? *rig.fileViewer : *rig.memoryViewer;
  v.settings = viewer::LoadSettings(rig.settingsPath);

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
  viewer::SaveSettings(v.settings, rig.settingsPath);
  if (viewer::LoadSettings(rig.settingsPath).bytes != v.settings.bytes) std::abort();
  return 0;
}
