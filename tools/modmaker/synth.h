#pragma once
// Instruments made by synthesis: a few oscillators summed, filtered and
// shaped by an envelope, baked into one 8-bit sample. The player can only
// start a sample, loop part of it and set its volume, so everything else a
// sound does over time is in the sample itself.

#include <string>
#include <vector>

#include "tools/modmaker/module.h"

namespace vmx::tools::modmaker {

enum class Wave { Square, Saw, Triangle, Sine, Noise };

struct Oscillator {
  Wave wave = Wave::Square;
  double hz = 0;     // pitch when the sample plays at the instrument's reference note
  double level = 1;  // relative to the other oscillators
  double detuneCents = 0;
  double duty = 0.5;  // square only: the part of the cycle spent high
  double fromHz = 0;  // > 0: the pitch starts here and glides to `hz`
  double glide = 0;   // seconds of that glide
  double decay = 0;   // > 0: this oscillator alone fades out over so many seconds
};

struct Instrument {
  std::string name;
  std::vector<Oscillator> oscillators;
  double attack = 0.002;   // seconds from silence to the peak
  double decay = 0;        // seconds from the peak down to the sustain level
  double sustain = 1;      // 0..1
  double release = 0;      // one-shot only: seconds of fade at the end
  double length = 0;       // > 0: a one-shot sample of so many seconds
  double loop = 0;         // > 0: after the decay, about so many seconds held in a loop
  double lowpass = 0;      // Hz, 0 = none
  double lowpassEnd = 0;   // Hz the low-pass sweeps to (0 = it stays)
  double highpass = 0;     // Hz, 0 = none
  int volume = 64;         // the sample's default volume, 0..64
  int referenceNote = 12;  // the note (C-2) at which the oscillators sound at their pitches
};

// Throws std::invalid_argument with a message for the score's author.
Sample Synthesize(const Instrument& instrument);

}  // namespace vmx::tools::modmaker
