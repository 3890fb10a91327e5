#pragma once
// What the window makes of keys and the wheel before the magazine sees
// them, free of SDL: the layout and the wheel's steps come in as data.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vmx::platform {

// What the reader's layout types on its keys without Shift.
struct DigitLayout {
  // The digit row's first nine keys (labelled 1 to 9 on a US keyboard).
  std::array<char32_t, 9> row{U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9'};
  // Bit d: a key off the digit row types digit d (the key left of 1 types
  // 0 on a Hungarian keyboard).
  std::uint16_t digitsElsewhere = 0;
};

constexpr std::optional<int> DigitOf(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  return std::nullopt;
}

// Whether the layout types the digit row's digits with Shift (French,
// Czech): most of the row's keys type something else without it.
constexpr bool DigitsNeedShift(const DigitLayout& layout) {
  int others = 0;
  for (const char32_t c : layout.row) others += DigitOf(c) ? 0 : 1;
  return others >= 5;
}

// The bookmark that Alt with a key sets: the digit the key types with or
// without Shift on the reader's layout, so that the key labelled 0 is Alt+0
// wherever the layout puts it. `unshifted` is the key's character without
// Shift, `rowPlace` its place on the digit row (1 to 10, from the key
// labelled 1 on a US keyboard; 0 off the row).
//
// Off the row a key counts by its own character. On the row it counts by
// its character when that is a digit no other key types, and by its place
// when the layout types the row's digits with Shift. SDL reports the row's
// keys as the digits of their places whatever the layout types there, so a
// digit that the layout has on another key is not the row key's: on a
// Hungarian keyboard the tenth key types ö, and 0 is left of 1.
constexpr std::optional<int> AltDigit(char32_t unshifted, int rowPlace, const DigitLayout& layout) {
  const auto elsewhere = [&](int digit) { return (layout.digitsElsewhere >> digit & 1) != 0; };
  const std::optional<int> digit = DigitOf(unshifted);
  if (rowPlace == 0) return digit;
  if (digit) return elsewhere(*digit) ? std::nullopt : digit;
  const int place = rowPlace % 10;
  if (!DigitsNeedShift(layout) || elsewhere(place)) return std::nullopt;
  return place;
}

// A wheel's turn in whole notches. A touchpad scrolls in fractions of a
// notch, which count once they add up to a whole one; a turn the other way
// starts afresh, so that a hand resting on the pad turns nothing.
class WheelNotches {
 public:
  // `steps`: the turn in notches, fractions included, positive away from
  // the reader. The whole notches it completes, with the same sign.
  int Add(double steps) {
    if (steps * rest_ < 0) rest_ = 0;
    rest_ += steps;
    // A tenth of a notch ten times is a notch, rounding aside.
    const double whole = std::trunc(rest_ + (rest_ < 0 ? -kSlack : kSlack));
    rest_ -= whole;
    return static_cast<int>(whole);
  }

 private:
  static constexpr double kSlack = 1e-6;
  double rest_ = 0;
};

}  // namespace vmx::platform
