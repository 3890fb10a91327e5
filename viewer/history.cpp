/*
 * Keeps the back-stack in a fixed array with the newest entry at depth - 1; a full stack moves
 * down one place to free the last slot.
 */
#include "viewer/history.h"

#include <algorithm>

#include "archive/directory.h"

namespace vmx::viewer {

void PushHistory(PageHistory& history, const Name12& name, std::uint16_t page, std::uint8_t link) {
  if (history.depth < kHistoryDepth) {
    ++history.depth;
  } else {
    std::shift_left(history.entries.begin(), history.entries.end(), 1);
  }
  history.entries[history.depth - 1] = {name, page, link};
}

PageTarget PopHistory(PageHistory& history) {
  if (history.depth == 0) return {String255(archive::kMenuPage), 0, 0};
  // The reference stays valid after the depth drops, because popping leaves the slot's contents
  // alone.
  const HistoryEntry& top = history.entries[history.depth - 1];
  --history.depth;
  return {String255(top.name), top.page, top.link};
}

}  // namespace vmx::viewer
