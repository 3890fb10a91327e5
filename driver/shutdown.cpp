#include "archive/xms_store.h"
#include "common/program_exit.h"
#include "driver/console.h"
#include "driver/magazine.h"
#include "graphics/screen.h"
#include "platform/web/keeper.h"

namespace vmx::driver {
namespace {

constexpr std::uint32_t kFadeStepMs = 15;

}  // namespace

void ShutDown(Magazine& m) {
  const std::size_t search = archive::FindEntry(m.store.directory, Name12(archive::kSearchPage));
  if (m.music.musicPlaying) {
    for (int v = m.music.musicVolume; v >= 1; --v) {
      music::SetMusicVolume(m.pc, m.music, static_cast<std::uint8_t>(v));
      m.pc.Delay(kFadeStepMs);
    }
  }
  graphics::SetTextMode(m.g.screen);
  PrintLine(m.pc, BannerText());
  if (m.memoryModeChosen && !m.store.xmsInUse && search != 0 && m.store.file && m.store.file->IsOpen()) {
    // Everything the searches wrote behind the archive's end goes. A file
    // that already ends sooner (cut short, emptied) stays as it is: a cut
    // there would grow it with zeros and hide that it was cut.
    const auto end = static_cast<std::uint32_t>(archive::ArchivePosition(m.store, search, archive::kSearchSlotKept));
    if (m.store.file->Size() > end) {
      m.store.file->Seek(end);
      m.store.file->TruncateHere();
    }
    m.store.file->Close();
  }
  music::StopTune(m.pc, m.music);
  if (m.store.xmsInUse) archive::XmsRelease(m.store.xms);
  PrintEmptyLine(m.pc);
  m.pc.Memory().Release(m.store.transferBuffer.at, archive::kBufferBytes);
  m.pc.Memory().Release(m.store.pageBuffer.at, archive::kBufferBytes);
  // A close before the settings were read must not overwrite them with nothing.
  if (m.settingsLoaded) viewer::SaveSettings(m.viewer.settings);
}

int RunMagazine(platform::Platform& pc, const std::vector<std::string>& arguments, const ArchiveSettings& archive,
                const RunStart& start) {
  Magazine m(pc);
  m.start = start;
  // The keeper reaches into this run's state: it goes with the run, however that ends.
  struct KeeperGone {
    ~KeeperGone() { platform::SetKeeper({}); }
  } keeperGone;
  try {
    StartUp(m, arguments, archive);
    PageLoop(m);
  } catch (const CloseRequested&) {
    // Closing the window ends the magazine as a confirmed exit does.
  }
  ShutDown(m);
  return kExitNormal;
}

}  // namespace vmx::driver
