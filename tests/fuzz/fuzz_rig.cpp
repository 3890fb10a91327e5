/*
 * Puts the same archive bytes behind two viewers that share one silent, headless machine: one
 * store holds them plain in extended memory, the other reads them scrambled from a scratch file.
 * Building the pair attaches both stores and allocates the extended block; each load then refills
 * both sides and can be repeated on the same pair.
 */
#include "tests/fuzz/fuzz_rig.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "archive/xms_store.h"
#include "graphics/screen.h"
#include "platform/headless/headless_backend.h"

namespace vmx::fuzz {

platform::Settings QuietSettings() {
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  return settings;
}

// The initialiser of g dereferences pc, so pc must be declared before it. The empty script gives
// the backend no events to play.
Machine::Machine()
    : pc(std::make_unique<platform::Platform>(
          QuietSettings(), std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, "/tmp"))),
      g(std::make_unique<graphics::Graphics>(*pc)) {
  graphics::SetGraphicsMode(g->screen);
}

// The driver pointer has to be set before detection and the entry lookup use it. Both buffers are
// views into the machine's memory, so the machine must outlive the store.
void AttachStore(archive::Store& store, platform::Platform& pc) {
  store.memory = &pc.Memory();
  store.xms.driver = &pc.Xms();
  archive::XmsDetect(store.xms);
  archive::XmsGetEntry(store.xms);
  for (archive::DosBuffer* b : {&store.transferBuffer, &store.pageBuffer}) {
    const platform::FarPtr at = *pc.Memory().Allocate(archive::kBufferBytes);
    *b = {at, pc.Memory().Bytes(at, archive::kBufferBytes)};
  }
}

// Needs an allocated handle with room for the bytes. With a buffer of B bytes, 2B + 3 bytes go out
// as B, B and 3, at offsets 0, B and 2B.
void MoveToExtendedMemory(archive::Store& store, std::span<const std::uint8_t> bytes) {
  std::span<std::uint8_t> buffer = store.transferBuffer.bytes;
  for (std::size_t done = 0; done < bytes.size(); done += archive::kBufferBytes) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(archive::kBufferBytes, bytes.size() - done));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n, buffer.begin());
    // Moves are of even length: an odd tail takes a zero along, not a byte
    // left in the buffer by the block before.
    if (n % 2 != 0) buffer[n] = 0;
    archive::XmsMoveToExtended(store.xms, store.xms.handle, store.transferBuffer.at, n,
                               static_cast<std::uint32_t>(done));
  }
  // Set even when the input is empty and nothing was moved.
  store.xmsInUse = true;
}

// The process id keeps parallel runs apart; within one process, equal tags and extensions share a
// path.
ScratchFile::ScratchFile(std::string_view tag, std::string_view extension)
    : path_("/tmp/velmorax-" + std::string(tag) + "-" + std::to_string(::getpid()) + "." + std::string(extension)) {}

ScratchFile::~ScratchFile() { ::unlink(path_.c_str()); }

void ScratchFile::Write(std::span<const std::uint8_t> bytes) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TwoStores::TwoStores(std::string_view tag, std::uint8_t key) : archiveFile(tag, "dat") {
  music.soundEnabled = false;
  for (archive::Store* s : {&inMemory, &inFile}) AttachStore(*s, *machine.pc);
  archive::XmsAllocate(inMemory.xms, 1024);
  inFile.key = key;
  memoryViewer = std::make_unique<viewer::Viewer>(*machine.pc, *machine.g, inMemory, music);
  fileViewer = std::make_unique<viewer::Viewer>(*machine.pc, *machine.g, inFile, music);
}

void TwoStores::Load(const archive::ArchiveDirectory& directory, std::span<const std::uint8_t> bytes) {
  for (archive::Store* s : {&inMemory, &inFile}) {
    s->directory = directory;
    s->currentEntry = 0;
  }
  MoveToExtendedMemory(inMemory, bytes);
  std::vector<std::uint8_t> scrambled(bytes.begin(), bytes.end());
  archive::Scramble(scrambled, inFile.key);
  // Lets go of the previous load's file before its path is truncated and rewritten.
  inFile.file.reset();
  archiveFile.Write(scrambled);
  inFile.file = platform::DosFile::Open(archiveFile.Path(), platform::DosFile::Access::kReadWrite);
}

}  // namespace vmx::fuzz
