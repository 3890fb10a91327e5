#pragma once
// Ten bookmarks, each one page of one stored text file, and the generated
// page that lists them.

#include <optional>

#include "viewer/viewer.h"

namespace vmx::viewer {

// Alt+digit: the page on the screen goes into the slot.
void SetBookmark(Viewer& v, std::size_t slot);
// A digit: where the slot leads, or nothing when the slot is empty, names no
// stored file, or names the page on the screen.
std::optional<PageTarget> BookmarkTarget(Viewer& v, std::size_t slot);
// Before a slot is followed: a page the magazine writes itself may be gone
// while the bookmark to it stays (the last small-memory exit cut the search
// results away). The slot then finds it written anew as far as it knows it:
// its saved title over an empty page.
void WriteGonePage(Viewer& v, std::size_t slot);
void BuildBookmarkPage(Viewer& v);

}  // namespace vmx::viewer
