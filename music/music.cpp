/*
 * Settles the sound kit's configuration, then starts and stops one tune at a time and changes its
 * volume. StartTune probes a file, finds the player that recognises it and leaves module and
 * player in the shared Music record, where StopTune and SetMusicVolume pick them up. Nothing here
 * writes musicPlaying: those two only test it, so it must be set from StartTune's result before
 * they act.
 */
#include "music/music.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/banner.h"
#include "common/code_page.h"
#include "common/program_exit.h"
#include "platform/diagnostic.h"
#include "platform/dos_file.h"
#include "platform/sound/sound_kit.h"

namespace vmx::music {
namespace {

using platform::sound::Kit;
using platform::sound::kOk;
using platform::sound::ModulePlayer;
using platform::sound::SoundKit;

constexpr auto kConfigurationAborted = "  cONFIGURATION aBORTED.... "_cp;
constexpr auto kUnknownFormat = " Unknown Module Format Error!"_cp;
constexpr auto kProbeNotFreed = "Ittahiba!!!"_cp;

void PrintLine(platform::Platform& pc, std::span<const std::uint8_t> text) {
  pc.ConsoleWrite(text);
  pc.ConsoleEndLine();
}

// Every kit error ends the program through the kit's own exit.
void Check(SoundKit& kit, int code) {
  if (code != kOk) kit.ErrorExit(code);
}

}  // namespace

void SetUpSound(platform::Platform& pc, Music& music) {
  if (!music.soundEnabled) return;
  SoundKit& kit = Kit(pc);
  kit.SetDefaults();
  bool configured = false;
  Check(kit, kit.FileExists(kSoundSettingsFile, configured));
  // The reader's earlier choice holds: a saved "no sound" stays silent.
  if (configured) {
    Check(kit, kit.LoadConfiguration(kSoundSettingsFile));
    return;
  }
  if (kit.ConfigurationScreen() == 0) {
    // Text mode comes first, because setting it clears the screen and would wipe out the lines
    // printed next.
    pc.BiosSetVideoMode(platform::kBiosTextMode);
    PrintLine(pc, BannerText());
    pc.ConsoleEndLine();
    PrintLine(pc, kConfigurationAborted);
    throw ProgramExit{kExitNormal, {}};
  }
  Check(kit, kit.SaveConfiguration(kSoundSettingsFile));
}

bool StartTune(platform::Platform& pc, Music& music, const String255& fileName) {
  // Only to see that the file is there; it stays open until the tune plays.
  std::optional<platform::DosFile> tune =
      platform::DosFile::Open(std::string(fileName.View()), platform::DosFile::Access::kRead);
  if (!tune) return false;
  if (!music.soundEnabled) return false;

  SoundKit& kit = Kit(pc);
  const std::string name(fileName.View());
  std::uint8_t* probe = nullptr;
  Check(kit, kit.AllocateMemory(platform::sound::kProbeBytes, probe));
  const std::span<std::uint8_t> header(probe, platform::sound::kProbeBytes);
  SoundKit::FileHandle file = 0;
  Check(kit, kit.OpenFile(name.c_str(), SoundKit::kReadMode, file));
  Check(kit, kit.ReadFile(file, header));
  Check(kit, kit.CloseFile(file));

  ModulePlayer* recognising = nullptr;
  // The first player that recognises the header wins, so the order of Players() decides if two
  // would accept it.
  for (ModulePlayer* player : kit.Players()) {
    bool recognised = false;
    Check(kit, player->Identify(header, recognised));
    if (recognised) {
      recognising = player;
      break;
    }
  }
  // The probe goes back before the result is looked at, so the unknown-format exit below leaves no
  // probe allocated.
  if (const int freed = kit.FreeMemory(probe); freed != kOk) {
    PrintLine(pc, kProbeNotFreed);
    kit.ErrorExit(freed);
  }
  if (recognising == nullptr) {
    pc.BiosSetVideoMode(platform::kBiosTextMode);
    PrintLine(pc, kUnknownFormat);
    kit.Close();
    throw ProgramExit{kExitNormal, {}};
  }

  // A desktop without a working output (no device, a remote session) is
  // read in silence; F5 and F6 try the output again.
  if (kit.Start() != kOk) {
    if (!music.toldNoOutput) {
      platform::Diagnose("no sound output (" + kit.DeviceProblem() + "); reading on without music");
      music.toldNoOutput = true;
    }
    // Music keeps its earlier module and player here, and the file closes as tune goes out of
    // scope.
    return false;
  }
  music.module = kit.LoadModule(name.c_str(), *recognising, nullptr);
  kit.PlayModule(music.module, 0);
  music.player = recognising;
  // Close throws ProgramExit when closing fails; the destructor would drop that error.
  tune->Close();
  return true;
}

void StopTune(platform::Platform& pc, Music& music) {
  if (!music.musicPlaying || !music.soundEnabled) return;
  SoundKit& kit = Kit(pc);
  // These steps undo StartTune's Start, LoadModule and PlayModule in reverse. The module pointer
  // keeps its old value afterwards.
  kit.StopModule(music.module);
  kit.FreeModule(music.module);
  kit.Close();
}

void SetMusicVolume(platform::Platform& pc, Music& music, std::uint8_t volume) {
  // The player is null until a tune has started, so this test must come before its use.
  if (!music.musicPlaying || !music.soundEnabled) return;
  Check(Kit(pc), music.player->SetMasterVolume(volume));
}

}  // namespace vmx::music
