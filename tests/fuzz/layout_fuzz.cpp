// libFuzzer target for the page layout: any bytes as a stored text file,
// opened at some page and walked with the page steps, each page drawn. The
// first input byte picks the page to open and the steps that follow.

#include <cstdint>
#include <memory>

#include "archive/xms_store.h"
#include "graphics/graphics.h"
#include "graphics/screen.h"
#include "platform/headless/headless_backend.h"
#include "viewer/page_layout.h"

namespace {

using namespace vmx;

struct Rig {
  std::unique_ptr<platform::Platform> pc;
  std::unique_ptr<graphics::Graphics> g;
  archive::Store store;
  viewer::Page page;

  Rig() {
    platform::Settings settings;
    settings.video = platform::VideoBackend::kHeadless;
    settings.audio = platform::AudioOutput::kNone;
    pc = std::make_unique<platform::Platform>(
        settings, std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, "/tmp"));
    g = std::make_unique<graphics::Graphics>(*pc);
    graphics::SetGraphicsMode(g->screen);
    store.memory = &pc->Memory();
    store.xms.driver = &pc->Xms();
    for (archive::DosBuffer* b : {&store.transferBuffer, &store.pageBuffer}) {
      const platform::FarPtr at = *pc->Memory().Allocate(archive::kBufferBytes);
      *b = {at, pc->Memory().Bytes(at, archive::kBufferBytes)};
    }
    // The text lives in extended memory, as in the reader with enough of it.
    archive::XmsAllocate(store.xms, 1024);
    store.xmsInUse = true;
  }

  void Load(const std::uint8_t* bytes, std::size_t size) {
    const std::uint32_t stored = static_cast<std::uint32_t>(std::min<std::size_t>(size, 512 * 1024));
    std::vector<std::uint8_t> block(stored + 1, 0);
    std::copy_n(bytes, stored, block.begin());
    const platform::FarPtr at = store.transferBuffer.at;
    for (std::uint32_t done = 0; done < stored; done += archive::kBufferBytes) {
      const std::uint32_t n = std::min(stored - done, archive::kBufferBytes);
      std::copy_n(block.begin() + done, n, store.transferBuffer.bytes.begin());
      archive::XmsMoveToExtended(store.xms, store.xms.handle, at, n, done);
    }
    store.directory = {{{Name12("A.TXT"), 0, stored, static_cast<std::uint16_t>(stored / 1000)}}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  rig.Load(data + 1, size - 1);
  const viewer::PageView view{*rig.g, rig.store, rig.page};
  rig.page = {};
  if (!viewer::OpenStoredTextFile(view, String255("A.TXT"), control & 0x0F)) return 0;
  viewer::DrawPage(view);
  for (int step = 0; step < 24; ++step) {
    switch (((control >> 4) + step) & 3) {
      case 0:
        if (viewer::NextPagePossible(rig.page)) viewer::NextPageStep(view);
        break;
      case 1:
        viewer::PreviousPageStep(view);
        break;
      case 2:
        viewer::FirstPageStep(view);
        break;
      default:
        viewer::NextPageStep(view);
        break;
    }
    viewer::DrawPage(view);
  }
  return 0;
}
