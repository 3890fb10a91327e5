// libFuzzer target for the page layout: any bytes as a stored text file,
// opened at some page and walked with the page steps, each page drawn. The
// first input byte picks the page to open and the steps that follow.

#include <algorithm>
#include <cstdint>

#include "archive/xms_store.h"
#include "tests/fuzz/fuzz_rig.h"
#include "viewer/page_layout.h"

namespace {

using namespace vmx;

struct Rig {
  fuzz::Machine machine;
  archive::Store store;
  viewer::Page page;

  Rig() {
    fuzz::AttachStore(store, *machine.pc);
    // The text lives in extended memory, as in the reader with enough of it.
    archive::XmsAllocate(store.xms, 1024);
  }

  void Load(const std::uint8_t* bytes, std::size_t size) {
    const std::uint32_t stored = static_cast<std::uint32_t>(std::min<std::size_t>(size, 512 * 1024));
    fuzz::MoveToExtendedMemory(store, {bytes, stored});
    store.directory = {{{Name12("A.TXT"), 0, stored, static_cast<std::uint16_t>(stored / 1000)}}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  rig.Load(data + 1, size - 1);
  const viewer::PageView view{*rig.machine.g, rig.store, rig.page};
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
