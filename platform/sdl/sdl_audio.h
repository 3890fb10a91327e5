#pragma once
// The sound kit's output on a real sound device, through SDL2's audio. The
// mix runs on SDL's audio thread; the kit takes the device lock for each
// change it makes.

#include <memory>

#include "platform/audio_sink.h"

namespace vmx::platform {

// Frames in one device buffer: 23 ms at 44.1 kHz, the most a volume change
// waits before the device is handed frames mixed with it.
inline constexpr int kSdlAudioBufferFrames = 1024;

std::unique_ptr<sound::AudioSink> MakeSdlAudioSink();

}  // namespace vmx::platform
