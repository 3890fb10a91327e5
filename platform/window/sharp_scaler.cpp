/*
 * Scales a palette frame into 32-bit window pixels, blending for each target pixel up to two
 * columns and two rows of the frame. Draw has Prepare bring the tap tables up to date, then uses
 * them both to find the target pixels that a changed part touches and to blend those. The tables
 * outlast a call, so draws with the same frame size and area reuse them.
 */
#include "platform/window/sharp_scaler.h"

#include <algorithm>
#include <cmath>

namespace vmx::platform {
namespace {

// `weight` runs from 0 to 256, where 256 yields b alone. Red and blue can share one multiplication
// because a channel's weighted sum is at most 255 * 256 = 0xFF00, so blue's never reaches red's
// bits.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0 || a == b) return a;
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const std::uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return 0xFF000000u | redBlue | green;
}

}  // namespace

Colours ColoursOf(const Frame& frame) {
  Colours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& c = frame.palette[i];
    colours[i] = 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
  }
  return colours;
}

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source, int output) {
  // The enlarged screen is `factor` times the source; a window pixel's
  // centre falls between two of its pixels, which are one screen pixel
  // unless they lie on either side of an edge.
  const int factor = std::max(1, (output + source - 1) / source);
  const double enlarged = double(source) * factor;
  std::vector<Tap> taps(static_cast<std::size_t>(output));
  for (int x = 0; x < output; ++x) {
    // From 640 to 1000 pixels the factor is 2 and `enlarged` 1280. Window pixel 1 lands at 1.5 *
    // 1.28 - 0.5 = 1.42, between enlarged pixels 1 and 2, so it blends screen pixels 0 and 1 with
    // weight 108. Pixel 0 lands at 0.14, within screen pixel 0, and gets weight 0.
    const double u = std::clamp((x + 0.5) * enlarged / output - 0.5, 0.0, enlarged - 1);
    const int u0 = static_cast<int>(std::floor(u));
    const int u1 = std::min(u0 + 1, static_cast<int>(enlarged) - 1);
    const int first = u0 / factor, second = u1 / factor;
    const auto weight = first == second ? 0u : static_cast<std::uint32_t>(std::lround((u - u0) * 256));
    taps[static_cast<std::size_t>(x)] = {first, second, std::min(weight, 256u)};
  }
  return taps;
}

void SharpScaler::Prepare(int frameWidth, int frameHeight, const WindowRect& area) {
  if (frameWidth == frameWidth_ && frameHeight == frameHeight_ && area == area_) return;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  area_ = area;
  columns_ = Taps(frameWidth, area.w);
  rows_ = Taps(frameHeight, area.h);
}

WindowRect SharpScaler::Draw(const Frame& frame, const Colours& colours, const WindowRect& changed,
                             const WindowRect& area, std::span<std::uint32_t> target, int pitch) {
  // Taps divides by the frame's and the area's sizes, so none may be zero past this point.
  if (area.w <= 0 || area.h <= 0 || frame.width <= 0 || frame.height <= 0) return {};
  Prepare(frame.width, frame.height, area);
  // The window pixels whose taps reach into the changed part; taps only grow along an axis.
  const auto span = [](const std::vector<Tap>& taps, int from, int to) {
    // The range is half-open. From 640 to 1000, a change of column 1 alone gives window pixels 1
    // to 3, whose taps are 0 and 1, 1 and 1, 1 and 2.
    int first = 0;
    while (first < static_cast<int>(taps.size()) && taps[static_cast<std::size_t>(first)].second < from) ++first;
    int last = first;
    while (last < static_cast<int>(taps.size()) && taps[static_cast<std::size_t>(last)].first < to) ++last;
    return std::pair{first, last};
  };
  const auto [x0, x1] = span(columns_, changed.x, changed.x + changed.w);
  const auto [y0, y1] = span(rows_, changed.y, changed.y + changed.h);
  const std::uint8_t* pixels = frame.pixels.data();
  for (int y = y0; y < y1; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint8_t* top = pixels + static_cast<std::ptrdiff_t>(row.first) * frame.width;
    const std::uint8_t* bottom = pixels + static_cast<std::ptrdiff_t>(row.second) * frame.width;
    std::uint32_t* out = &target[static_cast<std::size_t>((area.y + y) * pitch + area.x)];
    for (int x = x0; x < x1; ++x) {
      const Tap& column = columns_[static_cast<std::size_t>(x)];
      const std::uint32_t upper = Blend(colours[top[column.first]], colours[top[column.second]], column.weight);
      const std::uint32_t lower = Blend(colours[bottom[column.first]], colours[bottom[column.second]], column.weight);
      out[x] = Blend(upper, lower, row.weight);
    }
  }
  return {area.x + x0, area.y + y0, x1 - x0, y1 - y0};
}

}  // namespace vmx::platform
