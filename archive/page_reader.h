#pragma once
// Reading stored files, descrambled, in either memory mode: a sliding
// 30000-byte window in the page buffer that a walker steps through byte by
// byte, and a sequential block reader into any buffer.

#include <algorithm>
#include <cstdint>
#include <span>

#include "archive/store.h"

namespace vmx::archive {

// Positions the sequential reader at byte `skip` (from 0) of entry `index`.
void OpenStoredFile(Store& store, std::size_t index, std::int64_t skip);
// Reads the next `count` (at most 30000) bytes into the buffer; returns how
// many arrived (fewer at the end of the archive file in small-memory mode).
std::uint32_t ReadStoredBlock(Store& store, const DosBuffer& buffer, std::uint32_t count);
// Hands stored file `index` to `take` from its first byte on, a block of at
// most 30000 bytes at a time through the transfer buffer. A shortened
// archive gives fewer bytes; only those are handed on.
template <typename Take>
void ReadStoredFileInBlocks(Store& store, std::size_t index, Take take) {
  OpenStoredFile(store, index, 0);
  for (std::uint32_t left = store.directory[index].size; left > 0;) {
    const std::uint32_t block = std::min(left, kBufferBytes);
    const std::uint32_t got = ReadStoredBlock(store, store.transferBuffer, block);
    take(std::span<const std::uint8_t>(store.transferBuffer.bytes.first(got)));
    left -= block;
  }
}
// Loads the first window of the named file; returns the meaningful bytes
// (at most its size), 0 when the name is not in the directory.
template <std::size_t N>
std::uint32_t LoadFirstWindow(Store& store, const ShortString<N>& name);
std::uint32_t LoadFirstWindowOf(Store& store, std::size_t index);
// Reloads the window when `windowIndex` has left 1..30000, so that page
// buffer byte `windowIndex` is again byte `storedPos` of the stored file.
void SlideWindow(Store& store, std::int32_t& storedPos, std::int32_t& windowIndex);

// The walker's current byte.
inline std::uint8_t WindowByte(const Store& store, std::int32_t windowIndex) {
  return store.pageBuffer.At(windowIndex);
}

template <std::size_t N>
std::uint32_t LoadFirstWindow(Store& store, const ShortString<N>& name) {
  return LoadFirstWindowOf(store, FindEntry(store.directory, name));
}

}  // namespace vmx::archive
