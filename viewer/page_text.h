#pragma once
// The page on the screen as plain text, for the desktop's clipboard.

#include <string>

#include "archive/store.h"
#include "viewer/page_layout.h"

namespace vmx::viewer {

// The header title on a line of its own, then the 18 body lines as the page
// shows them: the cells of columns 0 to 79 without the markup, converted to
// UTF-8, without trailing blanks, each line ended by "\n". Empty when no
// file is open. The text is read again through the page reader from where
// the page on the screen starts; the reader is left as it was found, so
// neither the screen nor the magazine's next step can tell.
std::string PageText(archive::Store& store, const Page& page);

}  // namespace vmx::viewer
