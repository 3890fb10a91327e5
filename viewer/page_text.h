#pragma once
// The page on the screen as plain text, for the desktop's clipboard.

#include <string>

#include "viewer/page_layout.h"

namespace vmx::viewer {

// The header title on a line of its own, then the 18 body lines as the page
// shows them: the cells of columns 0 to 79 as the drawing left them, blanks
// and all, converted to UTF-8, without trailing blanks, each line ended by
// "\n". Empty when no file is open. Nothing is read again: a line that left
// its last cell to the page before copies what that page drew there.
std::string PageText(const Page& page);

}  // namespace vmx::viewer
