/*
 * Searches a file for one word in windows and counts carriage returns on the way. For each window,
 * Walk first lets SeamMatch try to complete an occurrence from the kept bytes, then alternates
 * NextCandidate's cheap two-letter filter with MatchesAt's full comparison, bringing the line
 * count up to date at each hit. KeepTail then carries the unfinished end over. The line count and
 * the tail outlive a window, so windows must come in file order and each file needs its own
 * WordScan.
 */
#include "viewer/word_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "archive/directory.h"
#include "archive/markup_walker.h"

namespace vmx::viewer {
namespace {

// Letters a to z as capitals, every other byte as it is.
constexpr std::array<std::uint8_t, 256> kUpperCase = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) table[b] = archive::UpperCaseByte(static_cast<std::uint8_t>(b));
  return table;
}();

// Sixteen bytes side by side, one vector of the host's; a comparison gives
// each lane all ones where it holds.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);

Lanes Splat(std::uint8_t b) {
  Lanes lanes;
  for (std::size_t i = 0; i < kLanes; ++i) lanes[i] = b;
  return lanes;
}

Lanes Load(const std::uint8_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, kLanes);
  return lanes;
}

// The first lane that holds all ones, or kLanes.
std::size_t FirstSet(Lanes lanes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, kLanes);
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian host lane 0 is the lowest byte, so trailing zero bits divided by 8 give
    // the lane: 16 zero bits mean lane 2.
    if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
    if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    return kLanes;
  }
  for (std::size_t i = 0; i < kLanes; ++i) {
    if (lanes[i] != 0) return i;
  }
  return kLanes;
}

// Lanes of at most 255 each, added up: pairs into 16 bits, then the four
// pairs of each half at once by a multiplication.
std::uint32_t SumOfLanes(Lanes lanes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, kLanes);
  std::uint32_t total = 0;
  for (std::uint64_t half : halves) {
    half = (half & 0x00FF00FF00FF00FFull) + ((half >> 8) & 0x00FF00FF00FF00FFull);
    // The product's top 16 bits gather all four pair sums; at most 4 * 510 = 2040, they cannot
    // overflow.
    total += static_cast<std::uint32_t>((half * 0x0001000100010001ull) >> 48);
  }
  return total;
}

std::uint32_t CountLineEnds(const std::uint8_t* at, std::size_t n) {
  std::uint32_t total = 0;
  std::size_t i = 0;
  const Lanes cr = Splat(archive::kCarriageReturn);
  while (n - i >= kLanes) {
    // A lane counts to 255 at most before it is added up.
    const std::size_t steps = std::min<std::size_t>((n - i) / kLanes, 255);
    Lanes counts = Splat(0);
    // A matching lane is 0xFF, which is -1 modulo 256, so subtracting it adds one.
    for (std::size_t s = 0; s < steps; ++s, i += kLanes) counts -= reinterpret_cast<Lanes>(Load(at + i) == cr);
    total += SumOfLanes(counts);
  }
  for (; i < n; ++i) total += at[i] == archive::kCarriageReturn;
  return total;
}

std::uint8_t SmallLetter(std::uint8_t capital) {
  return capital >= 'A' && capital <= 'Z' ? static_cast<std::uint8_t>(capital - 'A' + 'a') : capital;
}

}  // namespace

WordScan::WordScan(std::span<const std::uint8_t> upperWord) : word_(upperWord.begin(), upperWord.end()) {
  // front() and back() need a byte; with an empty word Walk only counts line ends.
  if (word_.empty()) return;
  first_[0] = word_.front();
  first_[1] = SmallLetter(word_.front());
  last_[0] = word_.back();
  last_[1] = SmallLetter(word_.back());
}

WordScan::Seam WordScan::SeamMatch(std::span<const std::uint8_t> bytes) const {
  const std::size_t length = word_.size();
  for (std::size_t start = 0; start < tail_.size(); ++start) {
    const std::size_t kept = tail_.size() - start;
    const std::size_t needed = length - kept;
    // Later starts need still more bytes, so the first one that falls short settles the rest. With
    // ABCDE, a tail of AB and a window of C, three bytes are needed and one is there, so ABC is
    // kept.
    if (needed > bytes.size()) return {0, start};
    bool same = true;
    for (std::size_t k = 0; k < length && same; ++k) {
      const std::uint8_t b = k < kept ? tail_[start + k] : bytes[k - kept];
      same = kUpperCase[b] == word_[k];
    }
    if (same) return {needed, tail_.size()};
  }
  return {0, tail_.size()};
}

std::size_t WordScan::NextCandidate(std::span<const std::uint8_t> bytes, std::size_t from) const {
  const std::size_t length = word_.size();
  // Wraps around unless the window holds at least one whole word, which Walk checks before
  // calling.
  const std::size_t lastStart = bytes.size() - length;
  const std::uint8_t* p = bytes.data();
  const Lanes first0 = Splat(first_[0]), first1 = Splat(first_[1]);
  const Lanes last0 = Splat(last_[0]), last1 = Splat(last_[1]);
  std::size_t at = from;
  // Sixteen starts at a time, each tested on its first and its last letter.
  for (; at + kLanes <= lastStart + 1; at += kLanes) {
    const Lanes head = Load(p + at);
    const Lanes end = Load(p + at + length - 1);
    const auto fits = ((head == first0) | (head == first1)) & ((end == last0) | (end == last1));
    const std::size_t lane = FirstSet(reinterpret_cast<Lanes>(fits));
    if (lane < kLanes) return at + lane;
  }
  for (; at <= lastStart; ++at) {
    const bool head = p[at] == first_[0] || p[at] == first_[1];
    const bool end = p[at + length - 1] == last_[0] || p[at + length - 1] == last_[1];
    if (head && end) return at;
  }
  return lastStart + 1;
}

bool WordScan::MatchesAt(const std::uint8_t* at) const {
  for (std::size_t k = 0; k < word_.size(); ++k) {
    if (kUpperCase[at[k]] != word_[k]) return false;
  }
  return true;
}

// `end` must not lie before counted_, or the subtraction wraps; Walk passes rising ends.
void WordScan::CountTo(std::span<const std::uint8_t> bytes, std::size_t end) {
  lines_ += CountLineEnds(bytes.data() + counted_, end - counted_);
  counted_ = end;
}

void WordScan::KeepTail(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t undecided) {
  std::vector<std::uint8_t> kept(tail_.begin() + static_cast<std::ptrdiff_t>(undecided), tail_.end());
  if (!word_.empty()) {
    const std::size_t longest = word_.size() - 1;
    // Starting no earlier than `from` keeps matched bytes from being used twice: for ANA in XANA,
    // `from` is 4 and nothing is kept, so a following NA is no second hit.
    const std::size_t start = std::max(from, bytes.size() > longest ? bytes.size() - longest : 0);
    if (start < bytes.size()) kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  }
  tail_ = std::move(kept);
}

}  // namespace vmx::viewer
