#pragma once
// What the fuzz targets' rigs share: a quiet headless PC in graphics mode,
// stores set up as the driver sets them up, and a scratch file.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "archive/store.h"
#include "graphics/graphics.h"
#include "music/music.h"
#include "platform/platform.h"
#include "viewer/viewer.h"

namespace vmx::fuzz {

// Headless video, no sound output.
platform::Settings QuietSettings();

// A PC with no input script, switched to the 640 × 480 graphics mode.
struct Machine {
  Machine();
  std::unique_ptr<platform::Platform> pc;
  std::unique_ptr<graphics::Graphics> g;
};

// The store's memory, its XMS driver (detected, entry point known) and its
// two buffers from the PC's conventional memory.
void AttachStore(archive::Store& store, platform::Platform& pc);

// Moves the bytes into the store's extended memory from offset 0, a buffer
// at a time through the transfer buffer, as the driver loads the archive;
// the store then reads from extended memory. The handle must be allocated.
void MoveToExtendedMemory(archive::Store& store, std::span<const std::uint8_t> bytes);

// A file in /tmp whose name holds the process id, removed with the object:
// /tmp/velmorax-TAG-PID.EXT.
class ScratchFile {
 public:
  ScratchFile(std::string_view tag, std::string_view extension);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }
  // Replaces the file's contents with the bytes.
  void Write(std::span<const std::uint8_t> bytes) const;

 private:
  std::string path_;
};

// One issue in both of the reader's stores on one machine: in extended
// memory, and as the archive file scrambled with `key` and read in small
// memory; a viewer over each, with the music off.
struct TwoStores {
  TwoStores(std::string_view tag, std::uint8_t key);
  // Makes the bytes, as stored before scrambling, the issue of both stores.
  void Load(const archive::ArchiveDirectory& directory, std::span<const std::uint8_t> bytes);

  Machine machine;
  music::Music music;
  archive::Store inMemory;
  archive::Store inFile;
  std::unique_ptr<viewer::Viewer> memoryViewer;
  std::unique_ptr<viewer::Viewer> fileViewer;
  ScratchFile archiveFile;
};

}  // namespace vmx::fuzz
