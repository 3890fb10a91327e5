#pragma once
// A four-channel ProTracker module in memory, and its file image: the
// 1084-byte header (title, 31 sample headers, the order, "M.K."), the
// 64-row patterns, then the 8-bit signed sample data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmx::tools::modmaker {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kMaxSamples = 31;
inline constexpr int kMaxPatterns = 64;
inline constexpr int kMaxOrder = 128;
inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kSampleNameBytes = 22;
inline constexpr std::size_t kHeaderBytes = 1084;
inline constexpr std::size_t kPatternBytes = kRows * kChannels * 4;
// A sample's length is stored in 16-bit words.
inline constexpr std::size_t kMaxSampleBytes = 2 * 65535;

// Notes are numbered 0 (C-1) to 35 (B-3), the three octaves a ProTracker
// pattern can hold.
inline constexpr int kNoteCount = 36;
std::uint16_t NotePeriod(int note);
// The playback rate in Hz of a sample played at `note` on a PAL Amiga.
double NoteRate(int note);
// "C-1" … "B-3" (sharps as "C#2"); nullopt for anything else.
std::optional<int> ParseNoteName(std::string_view name);
std::string NoteName(int note);

struct Cell {
  std::uint8_t sample = 0;  // 1-based, 0 = none
  std::optional<int> note;  // 0..35
  std::uint8_t effect = 0;  // 0x0..0xF
  std::uint8_t param = 0;

  bool HasEffect() const { return effect != 0 || param != 0; }
};

struct Pattern {
  std::array<Cell, kRows * kChannels> cells{};

  Cell& At(int row, int channel) { return cells[static_cast<std::size_t>(row * kChannels + channel)]; }
  const Cell& At(int row, int channel) const { return cells[static_cast<std::size_t>(row * kChannels + channel)]; }
};

struct Sample {
  std::string name;
  std::vector<std::int8_t> data;  // even length
  std::uint8_t volume = 64;       // 0..64
  std::size_t loopStart = 0;      // bytes, even
  std::size_t loopLength = 0;     // bytes, even; 0 = plays once
};

struct Module {
  std::string title;
  std::vector<Sample> samples;    // at most 31
  std::vector<Pattern> patterns;  // at most 64
  std::vector<std::uint8_t> order;
};

// Throws std::length_error when the module does not fit the format.
std::vector<std::uint8_t> WriteModule(const Module& module);

// One pass through the order, following the speed and tempo commands the
// way a ProTracker player times rows (ticks of 2.5 / tempo seconds).
double PlayingSeconds(const Module& module);

}  // namespace vmx::tools::modmaker
