/*
 * Fills a Store field by field, opens its archive file, then compares the directory with the
 * file's real length to blank run-time pages that were cut off.
 */
#include "archive/store.h"

namespace vmx::archive {

bool SetUpStore(Store& store, platform::ConventionalMemory& memory, platform::XmsDriver& xms,
                const ArchiveDirectory& directory, std::uint16_t baseOffset, std::uint8_t key, const std::string& path,
                platform::DosFile::Access access) {
  // The store's own copy: ForgetCutPages zeroes entries here and leaves the caller's directory as
  // built.
  store.directory = directory;
  store.baseOffset = baseOffset;
  store.key = key;
  store.memory = &memory;
  store.xms.driver = &xms;
  for (DosBuffer* b : {&store.transferBuffer, &store.pageBuffer}) {
    const platform::FarPtr at = *memory.Allocate(kBufferBytes);
    *b = {at, memory.Bytes(at, kBufferBytes)};
  }
  store.file = platform::DosFile::Open(path, access);
  // On failure the store keeps its settings and both buffers, but has no file.
  if (!store.file) return false;
  ForgetCutPages(store);
  return true;
}

void ForgetCutPages(Store& store) {
  const std::uint64_t archiveEnd = store.file->Size();
  for (DirectoryEntry& e : store.directory.entries) {
    // The end is summed in 64 bits so it can't wrap. With base 100, offset 1000 and size 500, a
    // 1600-byte archive keeps the page and a 1599-byte one drops it.
    if (!WrittenAtRunTime(e.name) || std::uint64_t{store.baseOffset} + e.offset + e.size <= archiveEnd) continue;
    e.size = 0;
    e.pageCount = 0;
  }
}

}  // namespace vmx::archive
