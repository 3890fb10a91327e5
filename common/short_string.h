#pragma once
// A length-prefixed string of code-page bytes with a fixed maximum, the
// shape every name, line, title and message of the magazine has. Appending
// past the maximum drops the extra bytes: a field never overflows.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vmx {

template <std::size_t Max>
class ShortString {
  static_assert(Max >= 1 && Max <= 255, "a length byte holds at most 255");

 public:
  static constexpr std::size_t kMax = Max;

  constexpr ShortString() = default;
  constexpr ShortString(std::span<const std::uint8_t> bytes) { Append(bytes); }
  // Text given in plain ASCII (names, digits); code-page texts use Append().
  constexpr ShortString(std::string_view ascii) { Append(ascii); }
  template <std::size_t N>
  constexpr ShortString(const ShortString<N>& other) {
    Append(other.Bytes());
  }

  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), length_}; }
  // The whole field, used bytes and the stale ones behind them, as it lies in a record.
  constexpr std::span<const std::uint8_t, Max> Storage() const { return bytes_; }
  constexpr std::span<std::uint8_t, Max> Storage() { return bytes_; }

  // Characters count from 1, as in the record layouts.
  constexpr std::uint8_t At(std::size_t i) const { return bytes_[i - 1]; }
  constexpr std::uint8_t& At(std::size_t i) { return bytes_[i - 1]; }
  constexpr std::uint8_t Last() const { return bytes_[length_ - 1]; }

  constexpr void Append(std::uint8_t byte) {
    if (length_ < Max) bytes_[length_++] = byte;
  }
  constexpr void Append(std::span<const std::uint8_t> more) {
    const std::size_t n = std::min(more.size(), Max - length_);
    std::copy_n(more.begin(), n, bytes_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  constexpr void Append(std::string_view ascii) {
    const std::size_t n = std::min(ascii.size(), Max - length_);
    std::transform(ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(n), bytes_.begin() + length_,
                   [](char c) { return static_cast<std::uint8_t>(c); });
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  template <std::size_t N>
  constexpr void Append(const ShortString<N>& more) {
    Append(more.Bytes());
  }
  constexpr void Clear() { length_ = 0; }
  // Shortens; a longer length than held is ignored.
  constexpr void Truncate(std::size_t length) {
    length_ = static_cast<std::uint8_t>(std::min<std::size_t>(length_, length));
  }
  constexpr void RemoveLast() {
    if (length_ > 0) --length_;
  }
  // Sets the length byte directly, as a record read from a file does; cut to the field.
  constexpr void SetLength(std::size_t length) { length_ = static_cast<std::uint8_t>(std::min(length, Max)); }

  constexpr std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), length_}; }
  constexpr bool Contains(std::string_view word) const { return View().find(word) != std::string_view::npos; }

  template <std::size_t N>
  constexpr bool operator==(const ShortString<N>& other) const {
    const auto mine = Bytes(), theirs = other.Bytes();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
  }
  constexpr bool operator==(std::string_view ascii) const { return View() == ascii; }

 private:
  std::array<std::uint8_t, Max> bytes_{};
  std::uint8_t length_ = 0;
};

using String255 = ShortString<255>;
using Name12 = ShortString<12>;
using Title60 = ShortString<60>;

}  // namespace vmx
