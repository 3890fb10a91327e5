#include <algorithm>
#include <optional>
#include <string_view>

#include "archive/archive_check.h"
#include "archive/directory.h"
#include "archive/export.h"
#include "common/code_page.h"
#include "common/program_exit.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/fatal.h"
#include "driver/issue_folder.h"
#include "driver/magazine.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"
#include "platform/diagnostic.h"
#include "platform/web/keeper.h"

namespace vmx::driver {
namespace {

constexpr std::uint8_t kFatalNoMemory = 2;
constexpr std::uint8_t kFatalNoArchive = 3;
constexpr std::uint8_t kFatalNoVesa = 5;
constexpr std::uint8_t kFatalNoSoundMemory = 6;
constexpr std::uint32_t kSoundMemoryBytes = 200000;

// DOS hands out a block only when it is larger than what is asked for.
archive::DosBuffer AllocateBuffer(Magazine& m) {
  platform::ConventionalMemory& memory = m.pc.Memory();
  if (memory.LargestFreeBlock() <= archive::kBufferBytes) FatalError(m.g.screen, kFatalNoMemory);
  const platform::FarPtr at = *memory.Allocate(archive::kBufferBytes);
  return {at, memory.Bytes(at, archive::kBufferBytes)};
}

void OpenArchive(Magazine& m, const ArchiveSettings& archive) {
  m.store.file = platform::DosFile::Open(ArchivePath(m.pc.Config()), platform::DosFile::Access::kReadWrite);
  if (!m.store.file) FatalError(m.g.screen, kFatalNoArchive);
  // Another issue's archive, or a damaged one, is read as it is; the reader
  // is only told why the pages may look wrong.
  if (const auto mismatch = archive::ArchiveMismatch(*m.store.file, archive)) {
    platform::Diagnose(*mismatch);
  }
  archive::ForgetCutPages(m.store);
}

void ReadCommandLine(Magazine& m, const std::vector<std::string>& arguments) {
  if (FirstParameterHas(arguments, kNoSoundWord)) m.music.soundEnabled = false;
  if (FirstParameterHas(arguments, kBatchExportWord)) RunKimentBatch(m);
}

// A host that may go away without a close (a browser tab) asks now and
// then for the settings record; it is written only when it changed, and a
// failed write leaves the magazine running: the end of the run tries again.
void KeepSettingsOnRequest(Magazine& m) {
  platform::SetKeeper([&m, kept = m.viewer.settings]() mutable {
    if (kept.bytes == m.viewer.settings.bytes) return false;
    try {
      viewer::SaveSettings(m.viewer.settings);
    } catch (const ProgramExit& e) {
      platform::Diagnose(e.diagnostic);
      return false;
    }
    kept = m.viewer.settings;
    return true;
  });
}

// A browser opened at a page's address starts there, after the title, with
// the menu behind it for Backspace; a name or page the issue does not have
// leaves the start at the menu.
void StartAt(Magazine& m, const platform::PageRequest& start) {
  String255 name(start.name);
  archive::UpperCaseName(name);
  const std::size_t entry = archive::FindEntry(m.store.directory, name);
  if (entry == 0 || !(archive::NameType(name) == "TXT")) return;
  const std::uint16_t pages = std::max<std::uint16_t>(1, m.store.directory[entry].pageCount);
  if (start.page < 1 || start.page > pages) return;
  viewer::PushHistory(m.viewer.history, Name12(archive::kMenuPage), 1, 1);
  m.currentName = name;
  m.pageNumber = start.page;
}

}  // namespace

void StartUp(Magazine& m, const std::vector<std::string>& arguments, const ArchiveSettings& archive) {
  // A browser keeps these in its storage and hands every other file the
  // magazine writes over: it knows them before the first is written.
  platform::SetKeptFiles({viewer::kSettingsFile, music::kSoundSettingsFile});
  m.g.buttonPressed.fill(false);
  m.store.xmsInUse = false;
  m.music.soundEnabled = true;
  m.store.directory = archive.directory;
  m.store.baseOffset = archive.baseOffset;
  m.store.key = archive.key;
  m.store.memory = &m.pc.Memory();
  m.store.xms.driver = &m.pc.Xms();

  if (!graphics::DetectVesa(m.g.screen)) FatalError(m.g.screen, kFatalNoVesa);
  OpenArchive(m, archive);
  m.pc.SetBreakChecking(false);
  m.g.pointer.shape = 1;
  m.store.transferBuffer = AllocateBuffer(m);
  m.store.pageBuffer = AllocateBuffer(m);
  ReadCommandLine(m, arguments);
  if (m.pc.Memory().TotalFree() < kSoundMemoryBytes && m.music.soundEnabled) {
    FatalError(m.g.screen, kFatalNoSoundMemory);
  }
  music::SetUpSound(m.pc, m.music);
  ChooseMemoryMode(m);
  m.viewer.settings = viewer::LoadSettings();
  m.settingsLoaded = true;
  KeepSettingsOnRequest(m);

  graphics::SetGraphicsMode(m.g.screen);
  graphics::SetTextGrey(m.g.ui, m.viewer.settings.TextGrey());
  m.g.pointer.mousePresent = graphics::MouseReset(m.pc);
  if (m.start.title) graphics::ShowFullScreenPicture(m.g, m.store, Name12(archive::kTitlePicture), true);
  graphics::ShowFullScreenPicture(m.g, m.store, Name12(archive::kBackground), false);
  m.music.musicPlaying = music::StartTune(m.pc, m.music, String255(archive::kFirstTune));
  m.music.musicVolume = music::kFullVolume;
  music::SetMusicVolume(m.pc, m.music, music::kFullVolume);

  m.viewer.history.depth = 0;
  m.currentName = String255(archive::kMenuPage);
  m.pageNumber = 0;
  m.selectedLink = 0;
  if (const std::optional<platform::PageRequest> start = m.pc.TakePageRequest()) StartAt(m, *start);
  archive::UpperCaseName(m.currentName);
  if (m.g.pointer.mousePresent) graphics::MouseSetReaderRange(m.pc);
  graphics::ShowPointer(m.g.screen, m.g.pointer);
}

void RunKimentBatch(Magazine& m) {
  PrintLine(m.pc, BannerText());
  PrintEmptyLine(m.pc);
  PrintLine(m.pc, " A cikkek kimentése folyamatban.... "_cp);
  platform::ExportBatch batch;
  archive::ExportAllArticles(m.store);
  batch.HandOver();
  throw ProgramExit{kExitNormal, {}};
}

}  // namespace vmx::driver
