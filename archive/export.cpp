#include "archive/export.h"

#include <array>
#include <cstdio>

#include "archive/page_reader.h"
#include "common/program_exit.h"

namespace vmx::archive {
namespace {

constexpr std::uint8_t kEscape = 0xEF;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::size_t kMostPictures = 50;

// An output file that is removed again unless it was completed, so that a
// full disk never leaves a silently short copy behind.
class OutputFile {
 public:
  explicit OutputFile(const Name12& name) : path_(name.View()), file_(platform::DosFile::Create(path_)) {}
  ~OutputFile() {
    if (!done_) std::remove(path_.c_str());
  }
  void Write(std::span<const std::uint8_t> bytes) { file_.Write(bytes); }
  void Close() {
    file_.Close();
    done_ = true;
  }

 private:
  std::string path_;
  platform::DosFile file_;
  bool done_ = false;
};

// The article's walker through the page window.
struct Walker {
  Store& store;
  std::uint32_t size;
  std::int32_t storedPos = 1;
  std::int32_t windowIndex = 1;

  bool AtEnd() const { return storedPos > static_cast<std::int64_t>(size); }
  std::uint8_t Byte() const { return WindowByte(store, windowIndex); }
  void Step() {
    ++storedPos;
    ++windowIndex;
    SlideWindow(store, storedPos, windowIndex);
  }
  // Steps over everything up to and including the next `closing` byte.
  template <typename Each>
  void ReadUpTo(std::uint8_t closing, Each each) {
    while (!AtEnd() && Byte() != closing) {
      each(Byte());
      Step();
    }
    if (!AtEnd()) Step();
  }
};

}  // namespace

void ExtractStoredFile(Store& store, Name12 name) {
  UpperCaseName(name);
  const std::size_t index = FindEntry(store.directory, name);
  if (index == 0) return;
  const std::uint32_t size = store.directory[index].size;
  OpenStoredFile(store, index, 0);
  OutputFile out(store.directory[index].name);
  const DosBuffer& buffer = store.transferBuffer;
  for (std::uint32_t left = size; left > 0;) {
    const std::uint32_t block = std::min(left, kBufferBytes);
    // A damaged, shortened archive gives fewer bytes; only those are real.
    const std::uint32_t got = ReadStoredBlock(store, buffer, block);
    out.Write(buffer.bytes.first(got));
    left -= block;
  }
  out.Close();
}

void ExportArticle(Store& store, const Name12& name) {
  const std::size_t index = FindEntry(store.directory, name);
  if (index == 0) return;
  OutputFile out(name);
  LoadFirstWindowOf(store, index);
  Walker w{store, store.directory[index].size};

  // The title line belongs to the header on the screen, not to the text.
  while (!w.AtEnd() && w.Byte() != kCarriageReturn) w.Step();
  w.Step();
  w.Step();

  const DosBuffer& text = store.transferBuffer;
  std::size_t used = 0;
  std::array<Name12, kMostPictures> pictures{};
  std::size_t pictureCount = 0;
  while (!w.AtEnd()) {
    const std::uint8_t c = w.Byte();
    if (c != kEscape) {
      text.bytes[used++] = c;
      if (used == kBufferBytes) {
        out.Write(text.bytes);
        used = 0;
      }
      w.Step();
      continue;
    }
    w.Step();
    if (w.AtEnd()) break;
    const std::uint8_t d = w.Byte();
    if (d == kEscape || (d >= '0' && d <= '4')) {
      w.Step();
    } else if (d == '"') {
      // Markers past the fiftieth are dropped from the text like the others,
      // but their pictures are not saved.
      Name12 picture;
      w.Step();
      w.ReadUpTo('"', [&](std::uint8_t b) { picture.Append(UpperCaseByte(b)); });
      if (pictureCount < kMostPictures) pictures[pictureCount++] = picture;
    } else if (d == '\'') {
      w.Step();
      w.ReadUpTo('\'', [](std::uint8_t) {});
    }
  }
  out.Write(text.bytes.first(used));
  // The last picture of the article first.
  while (pictureCount > 0) ExtractStoredFile(store, pictures[--pictureCount]);
  out.Close();
}

void ExportAllArticles(Store& store) {
  for (std::size_t i = 1; i <= store.directory.Count(); ++i) {
    const DirectoryEntry& e = store.directory[i];
    if (NameType(e.name) == "TXT" && !(e.name == "BOOKMARK.TXT")) ExportArticle(store, e.name);
  }
}

}  // namespace vmx::archive
