#include "graphics/pcx.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <tuple>

#include "archive/export.h"
#include "archive/page_reader.h"
#include "graphics/pointer.h"
#include "platform/keys.h"

namespace vmx::graphics {
namespace {

using archive::kBufferBytes;

// The header and the palette are counted as taken before the first image
// byte, so the count reaches the stored size exactly at the palette marker.
constexpr std::uint32_t kTakenAtStart = kPcxHeaderBytes + kPcxPaletteBytes;
// The smallest stored size that holds a header, a marker and a palette.
constexpr std::uint32_t kSmallestPicture = kTakenAtStart + 1;
constexpr std::uint8_t kCountBase = 192;
constexpr std::uint16_t kWidestPicture = 640;
constexpr std::uint16_t kLowResWidth = 320;
constexpr std::uint16_t kLowResHeight = 200;

struct OpenedPicture {
  std::size_t index = 0;
  std::uint32_t size = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Finds the picture, reads its header and leaves the reader on its first
// image byte. Nothing comes of a name the directory does not hold, nor of
// a stored file too small to be a picture at all.
std::optional<OpenedPicture> OpenPicture(Graphics& g, archive::Store& store, Name12 name) {
  archive::UpperCaseName(name);
  const std::size_t index = archive::FindEntry(store.directory, name);
  if (index == 0) return std::nullopt;
  OpenedPicture picture{index, store.directory[index].size};
  if (picture.size < kSmallestPicture) return std::nullopt;
  archive::OpenStoredFile(store, index, 0);
  archive::ReadStoredBlock(store, g.pictureHeader, kPcxHeaderBytes);
  std::tie(picture.width, picture.height) = *HeaderSize(g.pictureHeader.bytes);
  archive::OpenStoredFile(store, index, kPcxHeaderBytes);
  return picture;
}

// The run-length coded bytes of one picture, taken one at a time out of
// 30000-byte blocks in the transfer buffer.
class ImageBytes {
 public:
  ImageBytes(archive::Store& store, std::uint32_t size) : store_(store), size_(size) {}

  // The palette marker is reached: nothing from here on is drawn.
  bool AtEnd() const { return taken_ >= size_; }
  bool LastBlockEmpty() const { return lastBlockBytes_ == 0; }

  std::uint8_t Take() {
    ++taken_;
    if (blockPosition_ > kBufferBytes) {
      lastBlockBytes_ = archive::ReadStoredBlock(store_, store_.transferBuffer, kBufferBytes);
      // A byte dropped right at the block's end leaves the position one
      // further on, which skips the new block's first byte as it should.
      blockPosition_ -= kBufferBytes;
    }
    return store_.transferBuffer.At(static_cast<std::int32_t>(blockPosition_++));
  }

  // The bytes that can be taken now without loading a block and without the
  // count reaching the stored size; `Took` then counts those used.
  std::span<const std::uint8_t> Ready() const {
    if (blockPosition_ > kBufferBytes || AtEnd()) return {};
    const std::uint32_t inBlock = kBufferBytes + 1 - blockPosition_;
    const std::uint32_t beforeMarker = size_ - taken_ - 1;
    return std::span<const std::uint8_t>(&store_.transferBuffer.At(static_cast<std::int32_t>(blockPosition_)),
                                         std::min(inBlock, beforeMarker));
  }
  void Took(std::size_t n) {
    taken_ += static_cast<std::uint32_t>(n);
    blockPosition_ += static_cast<std::uint32_t>(n);
  }

  // The pad byte that makes an odd-width row even: counted, never drawn.
  void Skip() {
    ++taken_;
    ++blockPosition_;
  }

 private:
  archive::Store& store_;
  std::uint32_t size_;
  std::uint32_t taken_ = kTakenAtStart;
  std::uint32_t blockPosition_ = kBufferBytes + 1;  // the first byte loads the first block
  std::uint32_t lastBlockBytes_ = kBufferBytes;
};

// One byte of the stream, or a count and its colour, handed to `output`
// pixel by pixel. A run is cut short the moment the count reaches the stored
// size, so neither the marker nor a run whose colour would be the marker is
// ever drawn.
template <typename Output>
void DecodeRun(ImageBytes& bytes, Output& output) {
  const std::uint8_t b = bytes.Take();
  std::uint8_t run = 1;
  std::uint8_t colour = b;
  if (b > kCountBase) {
    run = static_cast<std::uint8_t>(b - kCountBase);
    colour = bytes.Take();
  }
  for (; run > 0 && !bytes.AtEnd(); --run) output(colour);
}

// Hands every pixel of the picture, in stream order, to `output`, until the
// marker or a block that read nothing.
template <typename Output>
void Decode(ImageBytes& bytes, Output output) {
  while (!bytes.AtEnd() && !bytes.LastBlockEmpty()) DecodeRun(bytes, output);
}

// The full-screen stream's way onto the screen: straight into the window,
// the next bank selected the moment the stream passes a bank's last byte,
// just as a cursor stepping pixel by pixel would select it.
class WindowStream {
 public:
  explicit WindowStream(Screen& screen) : screen_(screen) {
    SelectBank(screen_, 0);
    window_ = screen_.pc->Window();
  }
  void operator()(std::uint8_t colour) {
    if (position_ < window_.size()) window_[position_] = colour;
    if (++position_ == platform::kBankBytes) NextBank();
  }
  void Run(std::uint8_t colour, std::uint32_t count) {
    while (count > 0) {
      const std::uint32_t n = std::min(count, platform::kBankBytes - position_);
      if (position_ < window_.size()) {
        std::memset(window_.data() + position_, colour, std::min<std::size_t>(n, window_.size() - position_));
      }
      position_ += n;
      count -= n;
      if (position_ == platform::kBankBytes) NextBank();
    }
  }

 private:
  void NextBank() {
    SelectBank(screen_, static_cast<std::uint8_t>(screen_.currentBank + 1));
    window_ = screen_.pc->Window();
    position_ = 0;
  }

  Screen& screen_;
  std::span<std::uint8_t> window_;
  std::uint32_t position_ = 0;
};

// The stream as above, but whole runs at a time straight out of the block
// while they lie within it and before the marker; only the bytes at a
// block's end and the very last ones are taken one by one.
void DecodeOntoScreen(ImageBytes& bytes, WindowStream& screen) {
  while (!bytes.AtEnd()) {
    const std::span<const std::uint8_t> ready = bytes.Ready();
    std::size_t used = 0;
    while (used < ready.size()) {
      const std::uint8_t b = ready[used];
      if (b <= kCountBase) {
        screen(b);
        ++used;
      } else if (used + 1 < ready.size()) {
        screen.Run(ready[used + 1], b - kCountBase);
        used += 2;
      } else {
        break;
      }
    }
    bytes.Took(used);
    if (used == 0) DecodeRun(bytes, screen);
  }
}

}  // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> HeaderSize(std::span<const std::uint8_t> header) {
  if (header.size() < 12) return std::nullopt;
  const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8)); };
  return std::pair{static_cast<std::uint16_t>(word(8) - word(4) + 1),
                   static_cast<std::uint16_t>(word(10) - word(6) + 1)};
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> PictureSize(Graphics& g, archive::Store& store,
                                                                   const Name12& name) {
  const std::optional<OpenedPicture> picture = OpenPicture(g, store, name);
  if (!picture) return std::nullopt;
  return std::pair{picture->width, picture->height};
}

void DrawPicture(Graphics& g, archive::Store& store, const Name12& name, std::uint16_t x, std::uint16_t y) {
  const std::optional<OpenedPicture> picture = OpenPicture(g, store, name);
  // Past 640 pixels the step to the next row would run backwards.
  if (!picture || picture->width == 0 || picture->width > kWidestPicture) return;
  const std::uint32_t width = picture->width;
  const bool oddWidth = width % 2 != 0;

  ImageBytes bytes(store, picture->size);
  WindowCursor cursor(g.screen);
  cursor.Start(std::uint32_t{y} * kScreenWidth + x);
  std::uint32_t column = 1;
  Decode(bytes, [&](std::uint8_t colour) {
    // The screen's last column is never written, even by a picture at x = 0.
    if (column < kScreenWidth) cursor.Write(colour);
    ++column;
    if (column <= width) {
      cursor.Advance(1);
      return;
    }
    // The pixel step and the row step together, so one bank test covers both.
    column = 1;
    cursor.Advance(1 + kScreenWidth - width);
    if (oddWidth) bytes.Skip();
  });
}

void ShowFullScreenPicture(Graphics& g, archive::Store& store, const Name12& name, bool wait) {
  const std::optional<OpenedPicture> picture = OpenPicture(g, store, name);
  if (!picture) return;
  if (picture->width == kLowResWidth && picture->height == kLowResHeight) SetLowResMode(g.screen);
  // Built in the dark, shown at once when its colours arrive.
  BlackPalette(g.Pc());

  ImageBytes bytes(store, picture->size);
  // One stream from the first byte on: it lines up only at the mode's width.
  WindowStream screen(g.screen);
  DecodeOntoScreen(bytes, screen);

  archive::OpenStoredFile(store, picture->index, picture->size - kPcxPaletteBytes);
  archive::ReadStoredBlock(store, g.picturePalette, kPcxPaletteBytes);
  LoadPicturePalette(g.Pc(), g.picturePalette.bytes.first<kPcxPaletteBytes>());

  if (wait) {
    PictureWait(g, store, name);
    SetGraphicsMode(g.screen);
  }
}

void PictureWait(Graphics& g, archive::Store& store, const Name12& name) {
  platform::Platform& pc = g.Pc();
  // Keys typed while the picture was decoded do not end the wait.
  while (pc.KeyPressed()) pc.ReadKey();

  for (;;) {
    if (pc.KeyPressed()) {
      // Both halves of an extended key are read together, so that the scan
      // code never reaches the viewer as a character of its own.
      if (pc.ReadKey() == 0 && pc.ReadKey() == platform::scan::kF2) archive::ExtractStoredFile(store, name);
      return;
    }
    // A press ends the wait, and the wait takes its release along: let go
    // over the page drawn next, it would be a click there.
    for (const auto button : {MouseRightButton, MouseLeftButton}) {
      if (button(pc, g.pointer)) {
        WaitForRelease(pc, g.pointer, button);
        return;
      }
    }
  }
}

}  // namespace vmx::graphics
