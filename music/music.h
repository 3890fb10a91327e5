#pragma once
// The program's layer over the sound kit: set-up, tunes, volume.

#include <cstdint>

#include "common/short_string.h"
#include "platform/platform.h"

namespace vmx::platform::sound {
class ModulePlayer;
class KitModule;
}  // namespace vmx::platform::sound

namespace vmx::music {

struct Music {
  bool soundEnabled = true;
  bool musicPlaying = false;
  std::uint8_t musicVolume = 0;  // 0 to 64
  // What the kit handed out for the tune that plays.
  platform::sound::ModulePlayer* player = nullptr;
  platform::sound::KitModule* module = nullptr;
  // Whether the reader has been told that there is no sound output.
  bool toldNoOutput = false;
};

inline constexpr std::uint8_t kFullVolume = 64;
// The sound kit's settings, beside the magazine's own.
inline constexpr const char* kSoundSettingsFile = "SOUND.CFG";

// At start-up, in text mode: the kit's configuration screen when the sound
// settings file is not there yet. Cancelling it ends the program.
void SetUpSound(platform::Platform& pc, Music& music);
// True when the tune now plays; false when the file is not there, sound is
// off or the sound output cannot be opened (said once a run on standard
// error). A file of neither module format, and any other failure of the
// kit, end the program.
bool StartTune(platform::Platform& pc, Music& music, const String255& fileName);
void StopTune(platform::Platform& pc, Music& music);
void SetMusicVolume(platform::Platform& pc, Music& music, std::uint8_t volume);

}  // namespace vmx::music
