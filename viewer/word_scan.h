#pragma once
// The search's walk over one stored file, handed to it a window at a time:
// every occurrence of the word, found one after another without overlap
// (the leftmost, then on after its last byte), with letters a to z taken as
// their capitals, and the number of line ends before each occurrence's last
// byte. An occurrence may straddle two windows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vmx::viewer {

class WordScan {
 public:
  // `upperWord` is the word with a to z already upper-cased.
  explicit WordScan(std::span<const std::uint8_t> upperWord);

  // The file's next bytes. `found` is called with the count of carriage
  // returns up to and including each occurrence's last byte.
  template <typename Found>
  void Walk(std::span<const std::uint8_t> bytes, Found found);

  // Carriage returns in everything walked so far.
  std::uint32_t LineEnds() const { return lines_; }

 private:
  // Where an occurrence that begins in the bytes kept from the last window
  // ends in these (one past its last byte, 0 for none), and from which of
  // the kept bytes on the window was too short to decide.
  struct Seam {
    std::size_t end = 0;
    std::size_t undecided = 0;
  };
  Seam SeamMatch(std::span<const std::uint8_t> bytes) const;
  // The first place from `from` on where the word's first and last letters
  // both fit, or past the last possible start when there is none.
  std::size_t NextCandidate(std::span<const std::uint8_t> bytes, std::size_t from) const;
  bool MatchesAt(const std::uint8_t* at) const;
  // Adds the carriage returns of the window up to `end` to the line count.
  void CountTo(std::span<const std::uint8_t> bytes, std::size_t end);
  // Keeps what may still begin an occurrence that ends in the next window.
  void KeepTail(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t undecided);

  std::vector<std::uint8_t> word_;
  std::uint8_t first_[2] = {0, 0};  // the first letter in both cases
  std::uint8_t last_[2] = {0, 0};   // and the last
  std::uint32_t lines_ = 0;
  std::size_t counted_ = 0;         // bytes of the current window already counted
  std::vector<std::uint8_t> tail_;  // the last windows' bytes that may still begin an occurrence
};

template <typename Found>
void WordScan::Walk(std::span<const std::uint8_t> bytes, Found found) {
  counted_ = 0;
  const std::size_t length = word_.size();
  const Seam seam = SeamMatch(bytes);
  std::size_t from = 0;
  if (seam.end > 0) {
    CountTo(bytes, seam.end);
    found(lines_);
    from = seam.end;
  }
  while (length > 0 && bytes.size() >= length && from <= bytes.size() - length) {
    const std::size_t at = NextCandidate(bytes, from);
    if (at > bytes.size() - length) break;
    if (!MatchesAt(bytes.data() + at)) {
      from = at + 1;
      continue;
    }
    CountTo(bytes, at + length);
    found(lines_);
    from = at + length;
  }
  CountTo(bytes, bytes.size());
  KeepTail(bytes, from, seam.undecided);
}

}  // namespace vmx::viewer
