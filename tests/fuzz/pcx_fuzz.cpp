// libFuzzer target for the two picture decoders. An input is two control
// bytes and then the stored picture: the first control byte chooses the
// memory mode, the decoder and where DrawPicture puts the picture; the
// second makes the directory claim a size other than the bytes stored.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "graphics/graphics.h"
#include "graphics/pcx.h"
#include "graphics/screen.h"
#include "tests/fuzz/fuzz_rig.h"

namespace {

using namespace vmx;

constexpr std::uint16_t kPlaces[][2] = {{0, 0}, {200, 200}, {250, 102}, {600, 470}, {0, 479}, {65535, 65535}};

struct Rig {
  Rig() { fuzz::AttachStore(store, *machine.pc); }

  void StoreInFile(const std::uint8_t* bytes, std::size_t size) {
    store.file.reset();
    file.Write({bytes, size});
    store.file = platform::DosFile::Open(file.Path(), platform::DosFile::Access::kReadWrite);
    store.xmsInUse = false;
  }

  void StoreInExtendedMemory(const std::uint8_t* bytes, std::size_t size) {
    archive::XmsAllocate(store.xms, static_cast<std::uint16_t>(size / 1024 + 512));
    fuzz::MoveToExtendedMemory(store, {bytes, size});
  }

  fuzz::Machine machine;
  archive::Store store;
  fuzz::ScratchFile file{"pcx-fuzz", "dat"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4'000'000) return 0;
  static Rig rig;
  const std::uint8_t choice = data[0];
  const auto sizeChange = static_cast<std::int8_t>(data[1]);
  const std::uint8_t* picture = data + 2;
  const std::size_t stored = size - 2;

  const bool extended = (choice & 1) != 0;
  if (extended) {
    rig.StoreInExtendedMemory(picture, stored);
  } else {
    rig.StoreInFile(picture, stored);
  }
  const std::int64_t claimed = std::max<std::int64_t>(0, std::int64_t(stored) + sizeChange * 97);
  rig.store.directory.entries = {{Name12("FUZZ.PCX"), 0, static_cast<std::uint32_t>(claimed), 0}};

  const Name12 name("fuzz.pcx");
  if ((choice & 2) != 0) {
    graphics::ShowFullScreenPicture(*rig.machine.g, rig.store, name, false);
  } else {
    const auto& place = kPlaces[(choice >> 2) % std::size(kPlaces)];
    graphics::DrawPicture(*rig.machine.g, rig.store, name, place[0], place[1]);
  }
  graphics::SetGraphicsMode(rig.machine.g->screen);
  if (extended) archive::XmsRelease(rig.store.xms);
  return 0;
}
