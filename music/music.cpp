#include "music/music.h"

namespace vmx::music {

// Until the sound kit is in place the magazine is silent: no set-up screen,
// and a tune never starts, which the callers treat as a missing tune.
void SetUpSound(platform::Platform&, Music&) {}

bool StartTune(platform::Platform&, Music&, const String255&) { return false; }

void StopTune(platform::Platform&, Music&) {}

void SetMusicVolume(platform::Platform&, Music&, std::uint8_t) {}

}  // namespace vmx::music
