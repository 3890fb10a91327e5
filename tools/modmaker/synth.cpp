#include "tools/modmaker/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace vmx::tools::modmaker {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Harmonics stop below this part of the sample rate, so the waves do not
// fold back into noise; the rest of the way to Nyquist is the filter's.
constexpr double kHarmonicLimit = 0.45;
// Exponential fades run down to this level (-60 dB) and are then bent to
// reach exactly their end, so a decay really ends where it says.
constexpr double kFadeFloor = 0.001;
constexpr double kPeak = 126;

double Fade(double u) {
  if (u >= 1) return 0;
  return (std::pow(kFadeFloor, u) - kFadeFloor) / (1 - kFadeFloor);
}

std::size_t EvenAtLeast(double samples) {
  auto n = static_cast<std::size_t>(std::ceil(samples - 1e-9));
  return n + (n % 2);
}

// One cycle of each wave as a sum of harmonics below `harmonics`, at phase
// 0..2π, in -1..1 before the Gibbs overshoot.
double WaveValue(const Oscillator& osc, double phase, int harmonics) {
  double v = 0;
  switch (osc.wave) {
    case Wave::Sine:
      return std::sin(phase);
    case Wave::Saw:
      for (int k = 1; k <= harmonics; ++k) v += ((k % 2 != 0) ? 1.0 : -1.0) * std::sin(k * phase) / k;
      return v * 2 / std::numbers::pi;
    case Wave::Triangle:
      for (int k = 1; k <= harmonics; k += 2) v += (((k / 2) % 2 == 0) ? 1.0 : -1.0) * std::sin(k * phase) / (k * k);
      return v * 8 / (std::numbers::pi * std::numbers::pi);
    case Wave::Square:
      // A pulse of the given duty without its mean, which would only be an
      // offset that clicks when the note starts and stops.
      for (int k = 1; k <= harmonics; ++k) {
        const double a = kTwoPi * k * osc.duty;
        v += (std::sin(a) * std::cos(k * phase) + (1 - std::cos(a)) * std::sin(k * phase)) / k;
      }
      return v * 2 / std::numbers::pi;
    case Wave::Noise:
      break;
  }
  return 0;
}

// A two-pole filter (the usual "cookbook" biquad, Q = 1/√2).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void Set(bool high, double cutoff, double rate) {
    const double w = kTwoPi * std::min(cutoff, kHarmonicLimit * rate) / rate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    b0 = (high ? (1 + c) / 2 : (1 - c) / 2) / a0;
    b1 = (high ? -(1 + c) : (1 - c)) / a0;
    b2 = b0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

void Check(bool ok, const std::string& message) {
  if (!ok) throw std::invalid_argument(message);
}

void Validate(const Instrument& in, double rate) {
  Check(!in.oscillators.empty(), "an instrument needs at least one 'osc'");
  Check((in.length > 0) != (in.loop > 0), "an instrument needs either 'length' (plays once) or 'loop' (held)");
  Check(in.volume >= 0 && in.volume <= 64, "volume is 0 to 64");
  Check(in.sustain >= 0 && in.sustain <= 1, "sustain is 0 to 1");
  Check(in.attack >= 0 && in.decay >= 0 && in.release >= 0, "envelope times cannot be negative");
  Check(in.loop == 0 || in.release == 0, "a looped instrument has no release: end its notes with '^'");
  for (const Oscillator& osc : in.oscillators) {
    if (osc.wave == Wave::Noise) continue;
    Check(osc.hz > 0, "an oscillator needs a pitch");
    Check(osc.hz * std::pow(2.0, osc.detuneCents / 1200) < kHarmonicLimit * rate,
          "an oscillator pitch is too high for the reference note's sample rate");
    Check(osc.duty > 0 && osc.duty < 1, "duty is between 0 and 1");
    if (in.loop > 0) {
      Check(osc.decay == 0, "an oscillator of a looped instrument cannot fade on its own");
      Check(osc.fromHz == 0 || osc.glide <= in.attack + in.decay + 1e-9,
            "in a looped instrument the glide must end before the loop");
    }
  }
}

// Picks an even loop length near `target` samples in which every pitched
// oscillator fits a whole number of cycles, so the loop joins seamlessly,
// and retunes each to exactly that number of cycles.
std::size_t TuneLoop(std::vector<double>& hz, const Instrument& in, double rate, std::size_t target) {
  const auto lo = std::max<std::size_t>(2, target * 4 / 5);
  const std::size_t hi = target * 5 / 4 + 2;
  std::size_t best = EvenAtLeast(static_cast<double>(target));
  double bestCents = 1e9;
  for (std::size_t len = lo + (lo % 2); len <= hi; len += 2) {
    double worst = 0;
    for (std::size_t i = 0; i < hz.size(); ++i) {
      if (in.oscillators[i].wave == Wave::Noise) continue;
      const double cycles = std::max(1.0, std::round(hz[i] * static_cast<double>(len) / rate));
      worst = std::max(worst, std::abs(1200 * std::log2(cycles * rate / static_cast<double>(len) / hz[i])));
    }
    if (worst < bestCents - 1e-6) {
      bestCents = worst;
      best = len;
    }
  }
  for (std::size_t i = 0; i < hz.size(); ++i) {
    const double cycles = std::max(1.0, std::round(hz[i] * static_cast<double>(best) / rate));
    hz[i] = cycles * rate / static_cast<double>(best);
  }
  return best;
}

std::vector<double> Oscillators(const Instrument& in, const std::vector<double>& hz, double rate, std::size_t n) {
  std::vector<double> out(n, 0.0);
  for (std::size_t i = 0; i < in.oscillators.size(); ++i) {
    const Oscillator& osc = in.oscillators[i];
    std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(i * 0x85EBCA6Bu);
    double phase = 0;
    for (std::size_t s = 0; s < n; ++s) {
      const double t = static_cast<double>(s) / rate;
      double v;
      if (osc.wave == Wave::Noise) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        v = static_cast<double>(noise) / 2147483648.0 - 1;
      } else {
        double f = hz[i];
        if (osc.fromHz > 0 && osc.glide > 0 && t < osc.glide) {
          const double u = 1 - t / osc.glide;
          f = hz[i] * std::pow(osc.fromHz / hz[i], u * u);
        }
        const int harmonics = std::max(1, static_cast<int>(kHarmonicLimit * rate / f));
        v = WaveValue(osc, phase, harmonics);
        phase = std::fmod(phase + kTwoPi * f / rate, kTwoPi);
      }
      if (osc.decay > 0) v *= Fade(t / osc.decay);
      out[s] += osc.level * v;
    }
  }
  return out;
}

double Envelope(const Instrument& in, double t, double total) {
  double level;
  if (t < in.attack)
    level = t / in.attack;
  else if (t < in.attack + in.decay)
    level = in.sustain + (1 - in.sustain) * Fade((t - in.attack) / in.decay);
  else
    level = in.sustain;
  if (in.release > 0 && t > total - in.release) level *= std::max(0.0, (total - t) / in.release);
  return level;
}

}  // namespace

Sample Synthesize(const Instrument& in) {
  const double rate = NoteRate(in.referenceNote);
  Validate(in, rate);

  std::vector<double> hz;
  for (const Oscillator& osc : in.oscillators) hz.push_back(osc.hz * std::pow(2.0, osc.detuneCents / 1200));

  std::size_t loopStart = 0;
  std::size_t loopLength = 0;
  std::size_t n;
  if (in.loop > 0) {
    loopStart = EvenAtLeast((in.attack + in.decay) * rate);
    loopLength = TuneLoop(hz, in, rate, static_cast<std::size_t>(std::lround(in.loop * rate)));
    n = loopStart + loopLength;
  } else {
    n = std::max<std::size_t>(4, EvenAtLeast(in.length * rate));
  }
  Check(n <= kMaxSampleBytes, "the sample would be " + std::to_string(n) +
                                  " bytes, more than a module holds: shorten it or use a lower 'ref'");

  const std::vector<double> raw = Oscillators(in, hz, rate, n);
  std::vector<double> shaped(n, 0.0);
  Biquad high;
  Biquad low;
  if (in.highpass > 0) high.Set(true, in.highpass, rate);
  // A one-shot sweeps its low-pass over its whole length, a held sound
  // over the part before its loop, so the loop itself stays unchanged.
  const std::size_t sweep = in.loop > 0 ? loopStart : n;
  auto filter = [&](std::size_t s) {
    double v = raw[s];
    if (in.highpass > 0) v = high.Step(v);
    if (in.lowpass > 0) {
      double cutoff = in.lowpass;
      if (in.lowpassEnd > 0)
        cutoff *= std::pow(in.lowpassEnd / in.lowpass,
                           sweep == 0 ? 1.0 : std::min(1.0, static_cast<double>(s) / static_cast<double>(sweep)));
      low.Set(false, cutoff, rate);
      v = low.Step(v);
    }
    return v;
  };
  for (std::size_t s = 0; s < n - loopLength; ++s) shaped[s] = filter(s);
  // The loop is filtered twice and the second pass kept: the filters have
  // then settled on the repeating wave and its end leads into its start.
  for (int pass = 0; pass < (loopLength > 0 ? 2 : 0); ++pass)
    for (std::size_t s = loopStart; s < n; ++s) shaped[s] = filter(s);

  const double total = static_cast<double>(n) / rate;
  double peak = 0;
  for (std::size_t s = 0; s < n; ++s) {
    shaped[s] *= Envelope(in, static_cast<double>(s) / rate, total);
    peak = std::max(peak, std::abs(shaped[s]));
  }
  Check(peak > 1e-6, "the instrument makes no sound");

  Sample sample;
  sample.name = in.name;
  sample.volume = static_cast<std::uint8_t>(in.volume);
  sample.loopStart = loopStart;
  sample.loopLength = loopLength;
  sample.data.resize(n);
  for (std::size_t s = 0; s < n; ++s) sample.data[s] = static_cast<std::int8_t>(std::lround(shaped[s] * kPeak / peak));
  // A player that has run off the end of a one-shot sample repeats its
  // first word, so that word is kept silent.
  if (loopLength == 0) sample.data[0] = sample.data[1] = 0;
  return sample;
}

}  // namespace vmx::tools::modmaker
