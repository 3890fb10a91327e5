#pragma once
// The kit's mix: the playing module through the master volume. The volume
// moves to a new level over a few milliseconds, sample by sample, so that a
// step never clicks.

#include <cstdint>
#include <span>

#include "platform/audio_sink.h"

namespace vmx::platform::sound {

class Module;

inline constexpr std::uint8_t kFullLevel = 64;
inline constexpr int kRampMs = 5;

// Level 0 (silence) to 64 (the module as libxmp mixes it), linear in amplitude.
class GainRamp {
 public:
  // A ramp that starts at `level`, for mixing at `rate` Hz.
  explicit GainRamp(int rate = 44100, std::uint8_t level = 0);
  void SetLevel(std::uint8_t level);
  std::uint8_t Level() const { return level_; }
  float Gain() const { return gain_; }
  void Apply(std::span<std::int16_t> stereo);

 private:
  int rampFrames_;
  std::uint8_t level_;
  float gain_;
  float step_ = 0;
  int framesLeft_ = 0;
};

// Not locked itself: the kit changes it with the sink's lock held, and the
// sink renders with the same lock held.
class Mixer : public FrameSource {
 public:
  // The module comes in from silence and rises to `level`.
  void Attach(Module& module, int rate, std::uint8_t level);
  void Detach() { module_ = nullptr; }
  bool Playing(const Module& module) const { return module_ == &module; }
  void SetLevel(std::uint8_t level) { ramp_.SetLevel(level); }
  const GainRamp& Ramp() const { return ramp_; }

  void Render(std::span<std::int16_t> stereo) override;

 private:
  Module* module_ = nullptr;
  GainRamp ramp_;
};

}  // namespace vmx::platform::sound
