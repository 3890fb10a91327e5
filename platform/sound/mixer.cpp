#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/module_format.h"

namespace vmx::platform::sound {
namespace {

constexpr float GainOf(std::uint8_t level) { return static_cast<float>(level) / kFullLevel; }

// Rounded half away from zero, without a call into the maths library: the
// mix scales every sample while the volume is below full.
std::int16_t Scaled(std::int16_t sample, float gain) {
  const float x = static_cast<float>(sample) * gain;
  const auto rounded = static_cast<std::int32_t>(x + std::copysign(0.5f, x));
  return static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
}

}  // namespace

GainRamp::GainRamp(int rate, std::uint8_t level)
    : rampFrames_(std::max(1, rate * kRampMs / 1000)), level_(level), gain_(GainOf(level)) {}

void GainRamp::SetLevel(std::uint8_t level) {
  level_ = std::min(level, kFullLevel);
  const float target = GainOf(level_);
  if (target == gain_) {
    framesLeft_ = 0;
    return;
  }
  framesLeft_ = rampFrames_;
  step_ = (target - gain_) / static_cast<float>(rampFrames_);
}

void GainRamp::Apply(std::span<std::int16_t> stereo) {
  std::size_t i = 0;
  for (; i + 1 < stereo.size() && framesLeft_ > 0; i += 2) {
    // The last step lands on the level exactly, whatever the rounding on the way.
    gain_ = --framesLeft_ == 0 ? GainOf(level_) : gain_ + step_;
    for (std::size_t c = 0; c < 2; ++c) stereo[i + c] = Scaled(stereo[i + c], gain_);
  }
  const std::span<std::int16_t> rest = stereo.subspan(i);
  if (gain_ == 1.0f) return;
  if (gain_ == 0.0f) {
    std::fill(rest.begin(), rest.end(), 0);
    return;
  }
  for (std::int16_t& s : rest) s = Scaled(s, gain_);
}

void Mixer::Attach(Module& module, int rate, std::uint8_t level) {
  module_ = &module;
  ramp_ = GainRamp(rate, 0);
  ramp_.SetLevel(level);
}

void Mixer::Render(std::span<std::int16_t> stereo) {
  if (module_ == nullptr) {
    std::fill(stereo.begin(), stereo.end(), 0);
    return;
  }
  // The song goes on at volume 0; it is only not heard.
  module_->Render(stereo);
  ramp_.Apply(stereo);
}

}  // namespace vmx::platform::sound
