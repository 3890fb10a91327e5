#include "viewer/generated_page.h"

#include <algorithm>

#include "archive/markup_walker.h"
#include "archive/xms_store.h"

namespace vmx::viewer {
namespace {

constexpr std::size_t kWrittenTogether = 64 * 1024;

}  // namespace

GeneratedPage StartGeneratedPage(archive::Store& store, const Name12& name) {
  GeneratedPage page;
  page.entry = archive::FindEntry(store.directory, name);
  if (page.entry != 0) page.position = static_cast<std::uint32_t>(archive::ArchivePosition(store, page.entry, 0));
  return page;
}

bool WriteGeneratedLine(archive::Store& store, GeneratedPage& page, const String255& text) {
  if (page.entry == 0 || page.full) return false;
  String255 line = text;
  line.Append(archive::kCarriageReturn);
  line.Append(archive::kLineFeed);
  const auto length = static_cast<std::uint32_t>(line.Length());

  if (store.lineBuffer.bytes.empty()) {
    // One byte more than the longest line: an odd move takes the byte behind it along.
    const platform::FarPtr at = store.memory->DataBuffer(256);
    store.lineBuffer = {at, store.memory->Bytes(at, 256)};
  }
  std::copy(line.Bytes().begin(), line.Bytes().end(), store.lineBuffer.bytes.begin());
  if (store.xmsInUse) {
    store.xms.cursor = page.position;
    archive::XmsMoveToExtended(store.xms, store.xms.handle, store.lineBuffer.at, length, store.xms.cursor);
    // The block has room for so much and no more; a page that reaches its
    // end stops there, whole lines only, and says no more than it holds.
    if (store.xms.status != 1) {
      page.full = true;
      return false;
    }
    store.xms.cursor += length;
  } else {
    archive::Scramble(store.lineBuffer.bytes.first(length), store.key);
    const auto bytes = store.lineBuffer.bytes.first(length);
    page.unwritten.insert(page.unwritten.end(), bytes.begin(), bytes.end());
  }
  page.byteCount += length;
  page.position += length;
  if (page.unwritten.size() >= kWrittenTogether) FinishGeneratedPage(store, page);
  return true;
}

void FinishGeneratedPage(archive::Store& store, GeneratedPage& page) {
  if (page.unwritten.empty()) return;
  // The reads of the search have moved the file's position since.
  store.file->Seek(page.position - static_cast<std::uint32_t>(page.unwritten.size()));
  store.file->Write(page.unwritten);
  page.unwritten.clear();
}

}  // namespace vmx::viewer
