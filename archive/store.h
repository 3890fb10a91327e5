#pragma once
// Everything that reads or writes stored files shares this: the directory,
// the one open archive file, the extended-memory copy, and the two 30000-byte
// buffers in conventional memory.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "archive/directory.h"
#include "platform/dos_file.h"
#include "platform/memory.h"
#include "platform/xms.h"

namespace vmx::archive {

inline constexpr std::uint32_t kBufferBytes = 30000;

// A buffer in conventional memory: its real-mode address and its bytes.
struct DosBuffer {
  platform::FarPtr at;
  std::span<std::uint8_t> bytes;
  // Bytes count from 1, as the page walkers count them.
  std::uint8_t& At(std::int32_t index) const { return bytes[static_cast<std::size_t>(index - 1)]; }
};

// The layer over the XMS driver.
struct Xms {
  platform::XmsDriver* driver = nullptr;
  std::uint32_t entry = 0;  // the driver's far entry point, once fetched
  std::uint16_t handle = 0;
  std::uint16_t status = 0;  // result word of the last driver call
  std::uint32_t cursor = 0;  // shared by the sequential reader and the page writer
};

struct Store {
  ArchiveDirectory directory;
  std::uint16_t baseOffset = 0;
  std::uint8_t key = 0;
  std::optional<platform::DosFile> file;
  bool xmsInUse = false;
  Xms xms;
  platform::ConventionalMemory* memory = nullptr;
  DosBuffer pageBuffer;
  DosBuffer transferBuffer;
  DosBuffer lineBuffer;          // one generated line on its way into extended memory
  std::size_t currentEntry = 0;  // whose window is in the page buffer
};

// Sets `store` up as the reader's start-up leaves it, for the tools and
// tests that read an archive without the whole magazine: the archive as
// built, the two buffers taken from `memory`, the driver `xms`, and the
// archive file at `path` opened with `access`. False when the file does
// not open.
bool SetUpStore(Store& store, platform::ConventionalMemory& memory, platform::XmsDriver& xms,
                const ArchiveDirectory& directory, std::uint16_t baseOffset, std::uint8_t key, const std::string& path,
                platform::DosFile::Access access);

// A page the magazine writes itself is gone when the archive file no longer
// holds its slot whole: a small-memory exit cuts the search results off 2
// bytes into theirs. Its entry says so with no bytes and no pages, so that
// no read takes for the page what lies behind the archive's end (in the page
// buffer the file read before it, in extended memory what the block held).
// Called once the archive file is open.
void ForgetCutPages(Store& store);
inline bool PageGone(const DirectoryEntry& e) { return WrittenAtRunTime(e.name) && e.size == 0; }

// What a run in small-memory mode keeps of the search page's slot when it
// cuts the archive at its end: the bytes it was built with.
inline constexpr std::uint32_t kSearchSlotKept = 2;

// The position in the archive (and in its extended-memory copy) of byte
// `skip` (from 0) of entry `index`; negative only for a window that would
// start before the archive.
inline std::int64_t ArchivePosition(const Store& store, std::size_t index, std::int64_t skip) {
  return std::int64_t{store.baseOffset} + store.directory[index].offset + skip;
}

void Scramble(std::span<std::uint8_t> bytes, std::uint8_t key);

}  // namespace vmx::archive
