#pragma once
// The back-stack of pages: the viewer pushes the page it leaves, and going
// back (or the page loop after a picture, an attachment or a declined exit)
// pops it. The oldest of 20 entries gives way to a new one.

#include <array>
#include <cstdint>

#include "common/short_string.h"

namespace vmx::viewer {

struct HistoryEntry {
  Name12 name;
  std::uint16_t page = 0;
  std::uint8_t link = 0;
};

inline constexpr std::size_t kHistoryDepth = 20;

struct PageHistory {
  std::array<HistoryEntry, kHistoryDepth> entries{};
  std::uint8_t depth = 0;
};

// Where a pop sends the reader: a page name, its page and its selected link.
struct PageTarget {
  String255 name;
  std::uint16_t page = 0;
  std::uint16_t link = 0;
};

void PushHistory(PageHistory& history, const Name12& name, std::uint16_t page, std::uint8_t link);
// An empty history has nothing to give back; the reader then lands on the
// main menu, which every page leads back to.
PageTarget PopHistory(PageHistory& history);

}  // namespace vmx::viewer
