#include "archive/page_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/xms_store.h"

namespace vmx::archive {

namespace {

// XORs every byte in [at, end) with the key, `sizeof(Lanes)` bytes a step
// from the first lane-aligned byte on; single bytes before and after.
template <typename Lanes>
__attribute__((always_inline)) inline void XorLanes(std::uint8_t* at, std::uint8_t* const end, std::uint8_t key) {
  Lanes wide;
  for (std::size_t lane = 0; lane < sizeof wide; ++lane) wide[lane] = key;
  for (; at < end && reinterpret_cast<std::uintptr_t>(at) % sizeof wide != 0; ++at) *at ^= key;
  for (; end - at >= static_cast<std::ptrdiff_t>(sizeof wide); at += sizeof wide) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    lanes ^= wide;
    std::memcpy(at, &lanes, sizeof lanes);
  }
  for (; at < end; ++at) *at ^= key;
}

using Lanes16 = std::uint8_t __attribute__((vector_size(16)));

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using Lanes32 = std::uint8_t __attribute__((vector_size(32)));

// Thirty-two bytes a step on processors that have them: stores that never
// cross a cache line keep the pass at the first-level cache's own speed.
__attribute__((target("avx2"))) void XorLanes32(std::uint8_t* at, std::uint8_t* end, std::uint8_t key) {
  XorLanes<Lanes32>(at, end, key);
}

bool HasLanes32() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void Scramble(std::span<std::uint8_t> bytes, std::uint8_t key) {
  // The whole archive passes through here at start-up, and every window a
  // search reads.
  std::uint8_t* const at = bytes.data();
  std::uint8_t* const end = at + bytes.size();
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (HasLanes32()) return XorLanes32(at, end, key);
#endif
  XorLanes<Lanes16>(at, end, key);
}

namespace {

// Reads `count` bytes from archive position `position` into the buffer. A
// window that would start before the archive gets zeros for the bytes in
// front of it, so its later bytes still line up with the stored positions.
std::uint32_t ReadAt(Store& store, const DosBuffer& buffer, std::int64_t position, std::uint32_t count) {
  std::uint32_t lead = 0;
  if (position < 0) {
    lead = static_cast<std::uint32_t>(std::min<std::int64_t>(-position, count));
    std::fill_n(buffer.bytes.begin(), lead, std::uint8_t{0});
    position = 0;
  }
  const DosBuffer rest{{buffer.at.segment, static_cast<std::uint16_t>(buffer.at.offset + lead)},
                       buffer.bytes.subspan(lead)};
  if (store.xmsInUse) {
    store.xms.cursor = static_cast<std::uint32_t>(position);
  } else {
    store.file->Seek(static_cast<std::uint32_t>(position));
  }
  return lead + ReadStoredBlock(store, rest, count - lead);
}

}  // namespace

void OpenStoredFile(Store& store, std::size_t index, std::int64_t skip) {
  const std::int64_t position = std::max<std::int64_t>(0, ArchivePosition(store, index, skip));
  if (store.xmsInUse) {
    store.xms.cursor = static_cast<std::uint32_t>(position);
  } else {
    store.file->Seek(static_cast<std::uint32_t>(position));
  }
}

std::uint32_t ReadStoredBlock(Store& store, const DosBuffer& buffer, std::uint32_t count) {
  count = std::min<std::uint32_t>({count, kBufferBytes, static_cast<std::uint32_t>(buffer.bytes.size())});
  if (!store.xmsInUse) {
    const std::uint32_t got = store.file->Read(buffer.bytes.first(count));
    Scramble(buffer.bytes.first(got), store.key);
    return got;
  }
  XmsMoveFromExtended(store.xms, *store.memory, store.xms.handle, buffer.at, count, store.xms.cursor);
  store.xms.cursor += count;
  // A move the driver refused delivered nothing.
  return store.xms.status == 1 ? count : 0;
}

std::uint32_t LoadFirstWindowOf(Store& store, std::size_t index) {
  store.currentEntry = index;
  if (index == 0) return 0;
  const std::uint32_t size = store.directory[index].size;
  OpenStoredFile(store, index, 0);
  if (!store.xmsInUse) {
    // Only the file's own bytes are descrambled; what follows of the next
    // stored file stays as it came.
    std::uint32_t got = store.file->Read(store.pageBuffer.bytes.first(kBufferBytes));
    got = std::min(got, size);
    Scramble(store.pageBuffer.bytes.first(got), store.key);
    return got;
  }
  XmsMoveFromExtended(store.xms, *store.memory, store.xms.handle, store.pageBuffer.at, kBufferBytes, store.xms.cursor);
  store.xms.cursor += kBufferBytes;
  return store.xms.status == 1 ? std::min(kBufferBytes, size) : 0;
}

void SlideWindow(Store& store, std::int32_t& storedPos, std::int32_t& windowIndex) {
  if (store.currentEntry == 0) return;
  constexpr auto kWindow = static_cast<std::int32_t>(kBufferBytes);
  if (windowIndex < 1) {
    ReadAt(store, store.pageBuffer, ArchivePosition(store, store.currentEntry, std::int64_t{storedPos} - kWindow),
           kBufferBytes);
    windowIndex = kWindow;
  }
  if (windowIndex > kWindow) {
    ReadAt(store, store.pageBuffer, ArchivePosition(store, store.currentEntry, std::int64_t{storedPos} - 1),
           kBufferBytes);
    windowIndex = 1;
  }
}

}  // namespace vmx::archive
