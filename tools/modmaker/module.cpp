/*
 * Turns a Module into the bytes of a ProTracker file, and converts between note numbers, names,
 * periods and rates. WriteModule first has CheckFits refuse what the format can't hold, then fills
 * a zeroed buffer of the exact final size: header at fixed offsets, patterns, sample data.
 * PlayingSeconds doesn't use the image but walks the order and adds up the length of each row.
 */
#include "tools/modmaker/module.h"

#include <algorithm>
#include <stdexcept>

namespace vmx::tools::modmaker {
namespace {

// ProTracker's periods at finetune 0.
constexpr std::array<std::uint16_t, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};
constexpr std::array<std::string_view, 12> kNoteLetters = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                           "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr double kPalClock = 7093789.2;
constexpr std::uint8_t kProTrackerRestart = 0x7F;

// The format stores words high byte first: 1000 becomes 0x03, 0xE8.
void PutBigEndian16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Longer text is cut at `size`; shorter text leaves the zeros already in the buffer as padding.
void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size && i < text.size(); ++i) out[at + i] = static_cast<std::uint8_t>(text[i]);
}

// Fills one 30-byte header at `at`. Lengths and loop points are halved because the format counts
// them in words.
void PutSampleHeader(std::vector<std::uint8_t>& out, std::size_t at, const Sample* sample) {
  if (sample == nullptr) {
    // An empty slot still says "no loop" with a one-word loop, as ProTracker does.
    PutBigEndian16(out, at + 28, 1);
    return;
  }
  PutText(out, at, sample->name, kSampleNameBytes);
  PutBigEndian16(out, at + 22, sample->data.size() / 2);
  out[at + 24] = 0;  // finetune
  out[at + 25] = sample->volume;
  if (sample->loopLength > 0) {
    PutBigEndian16(out, at + 26, sample->loopStart / 2);
    PutBigEndian16(out, at + 28, sample->loopLength / 2);
  } else {
    PutBigEndian16(out, at + 28, 1);
  }
}

// Guards the narrowing further on: after it the order count fits a byte, and sample lengths and
// loops fit 16-bit words.
void CheckFits(const Module& module) {
  if (module.samples.size() > kMaxSamples) throw std::length_error("more than 31 samples");
  if (module.patterns.empty() || module.patterns.size() > kMaxPatterns)
    throw std::length_error("a module holds 1 to 64 patterns");
  if (module.order.empty() || module.order.size() > kMaxOrder)
    throw std::length_error("the order holds 1 to 128 positions");
  for (std::uint8_t p : module.order)
    if (p >= module.patterns.size()) throw std::length_error("the order names a missing pattern");
  for (const Sample& s : module.samples) {
    if (s.data.size() % 2 != 0 || s.data.size() > kMaxSampleBytes)
      throw std::length_error("sample '" + s.name + "' has an odd length or is too long");
    if (s.loopLength > 0 &&
        (s.loopStart % 2 != 0 || s.loopLength % 2 != 0 || s.loopStart + s.loopLength > s.data.size()))
      throw std::length_error("sample '" + s.name + "' has a loop outside its data");
  }
}

}  // namespace

// A note outside 0 to 35 throws std::out_of_range.
std::uint16_t NotePeriod(int note) { return kPeriods.at(static_cast<std::size_t>(note)); }

// C-2 is note 12 with period 428, so its rate is 7093789.2 / 856, about 8287 Hz.
double NoteRate(int note) { return kPalClock / (2.0 * NotePeriod(note)); }

std::optional<int> ParseNoteName(std::string_view name) {
  if (name.size() != 3 || name[2] < '1' || name[2] > '3') return std::nullopt;
  for (std::size_t i = 0; i < kNoteLetters.size(); ++i) {
    // "F#2" matches letter 6 in octave 2, so it is 6 + 12 * 1 = 18.
    if (name.substr(0, 2) == kNoteLetters[i]) return static_cast<int>(i) + 12 * (name[2] - '1');
  }
  return std::nullopt;
}

// The inverse of ParseNoteName: 18 gives letter 18 % 12 = 6 and octave digit '1' + 1, "F#2". The
// note must not be negative.
std::string NoteName(int note) {
  return std::string(kNoteLetters.at(static_cast<std::size_t>(note % 12))) + static_cast<char>('1' + note / 12);
}

std::vector<std::uint8_t> WriteModule(const Module& module) {
  CheckFits(module);
  std::size_t sampleBytes = 0;
  for (const Sample& s : module.samples) sampleBytes += s.data.size();
  std::vector<std::uint8_t> out(kHeaderBytes + module.patterns.size() * kPatternBytes + sampleBytes, 0);

  PutText(out, 0, module.title, kTitleBytes);
  for (int i = 0; i < kMaxSamples; ++i) {
    const Sample* sample =
        i < static_cast<int>(module.samples.size()) ? &module.samples[static_cast<std::size_t>(i)] : nullptr;
    // The loop covers all 31 slots, used or not, so the headers end at 20 + 31 * 30 = 950, where
    // the order count goes.
    PutSampleHeader(out, kTitleBytes + 30 * static_cast<std::size_t>(i), sample);
  }
  out[950] = static_cast<std::uint8_t>(module.order.size());
  out[951] = kProTrackerRestart;
  // The order has 128 bytes here, up to the mark at 1080; positions not used stay 0.
  std::copy(module.order.begin(), module.order.end(), out.begin() + 952);
  PutText(out, 1080, "M.K.", 4);

  std::size_t at = kHeaderBytes;
  for (const Pattern& pattern : module.patterns) {
    for (const Cell& cell : pattern.cells) {
      const std::uint16_t period = cell.note ? NotePeriod(*cell.note) : 0;
      // The sample number is split over two bytes. Sample 17 (0x11) at period 428 (0x1AC) with
      // effect C20 gives 0x11, 0xAC, 0x1C, 0x20.
      out[at] = static_cast<std::uint8_t>((cell.sample & 0xF0) | (period >> 8));
      out[at + 1] = static_cast<std::uint8_t>(period & 0xFF);
      out[at + 2] = static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F));
      out[at + 3] = cell.param;
      at += 4;
    }
  }
  for (const Sample& s : module.samples) {
    for (std::int8_t v : s.data) out[at++] = static_cast<std::uint8_t>(v);
  }
  return out;
}

double PlayingSeconds(const Module& module) {
  // The values a ProTracker player starts with, in force until a command changes them.
  int speed = 6;
  int tempo = 125;
  double seconds = 0;
  for (std::uint8_t p : module.order) {
    const Pattern& pattern = module.patterns.at(p);
    for (int row = 0; row < kRows; ++row) {
      for (int ch = 0; ch < kChannels; ++ch) {
        const Cell& cell = pattern.At(row, ch);
        if (cell.effect != 0xF || cell.param == 0) continue;
        // Effect F serves both: a value below 0x20 is ticks per row, from 0x20 on it is the tempo.
        if (cell.param < 0x20)
          speed = cell.param;
        else
          tempo = cell.param;
      }
      // Added after all four channels are read, so a command counts for its own row. At 6 and 125
      // a row lasts 6 * 2.5 / 125 = 0.12 s.
      seconds += speed * 2.5 / tempo;
    }
  }
  return seconds;
}

}  // namespace vmx::tools::modmaker
