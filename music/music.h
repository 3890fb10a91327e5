#pragma once
// The program's layer over the sound kit: set-up, tunes, volume.

#include <cstdint>

#include "common/short_string.h"
#include "platform/platform.h"

namespace vmx::music {

struct Music {
  bool soundEnabled = true;
  bool musicPlaying = false;
  std::uint8_t musicVolume = 0;  // 0 to 64
};

inline constexpr std::uint8_t kFullVolume = 64;

void SetUpSound(platform::Platform& pc, Music& music);
bool StartTune(platform::Platform& pc, Music& music, const String255& fileName);
void StopTune(platform::Platform& pc, Music& music);
void SetMusicVolume(platform::Platform& pc, Music& music, std::uint8_t volume);

}  // namespace vmx::music
