#pragma once
// Pages the magazine writes itself (the search results, the bookmark page)
// go line by line into their stored file's slot, in whichever form the store
// keeps: plain in extended memory, scrambled in the archive file. The title
// line goes in as it stands; the body lines are put together by the markup
// writer.

#include <cstdint>
#include <vector>

#include "archive/store.h"
#include "common/short_string.h"

namespace vmx::viewer {

struct GeneratedPage {
  std::size_t entry = 0;
  std::uint32_t position = 0;   // where the next line goes, in the archive
  std::uint32_t byteCount = 0;  // line ends included
  std::uint32_t lineCount = 0;  // body lines, kept by the caller
  bool full = false;            // the store had no room for a line; nothing more goes in
  // Lines bound for the archive file, scrambled, that go out together: one
  // write a line made a long results page cost more than the search itself.
  std::vector<std::uint8_t> unwritten;
};

// Starts a page at the beginning of the named entry's slot; entry 0 when the
// directory has no such entry, and then nothing is ever written.
GeneratedPage StartGeneratedPage(archive::Store& store, const Name12& name);
// Appends the line and its CR LF (what does not fit in 255 bytes is dropped).
// False when the line was not written: no entry, or no room left for it.
bool WriteGeneratedLine(archive::Store& store, GeneratedPage& page, const String255& line);
// Writes out what is still held back; the page is whole in its store after it.
void FinishGeneratedPage(archive::Store& store, GeneratedPage& page);

}  // namespace vmx::viewer
