#pragma once
// The reader's screen for the website, drawn by the magazine's own code on
// a headless PC: the background of each page as the reader leaves it with
// its text cells blank (the menu picture, the buttons in their looks), the
// pictures in the text in the page's colours, and full-screen pictures in
// their own. The website lays its text over these.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "archive/store.h"
#include "common/short_string.h"
#include "graphics/graphics.h"
#include "platform/frame.h"
#include "platform/platform.h"

namespace vmx::site {

// The looks of the buttons that a page shows, and whether it is the menu.
struct PageLooks {
  bool menu = false;
  std::uint16_t page = 1;
  std::uint16_t pageCount = 1;
  std::size_t counterCells = 7;
};

class SiteScreen {
 public:
  // Reads VELMORAX.DAT in the current folder, as the reader does in small memory.
  SiteScreen(const archive::ArchiveDirectory& directory, std::uint16_t baseOffset, std::uint8_t key);
  ~SiteScreen();
  SiteScreen(const SiteScreen&) = delete;
  SiteScreen& operator=(const SiteScreen&) = delete;

  bool ArchiveOpen() const { return store_.file.has_value(); }
  archive::Store& Store() { return store_; }
  graphics::Graphics& Graphics() { return *g_; }
  // How many bytes of the entry the archive file really holds.
  std::uint32_t Readable(std::size_t index) const;

  // The screen as the reader starts at the menu, then each page of one
  // text in turn, reached from the menu by a link and the next-page button.
  void StartAtMenu(std::uint16_t menuPageCount);
  void EnterText(bool helpPage);
  platform::Frame PageBackground(const PageLooks& looks);

  // A picture drawn in the page's colours, cut to its own size; nullopt when it cannot be drawn.
  std::optional<platform::Frame> PagePicture(const Name12& name);
  // A full-screen picture in its own colours (320 x 200 ones as they are).
  std::optional<platform::Frame> FullScreenPicture(const Name12& name);

 private:
  std::unique_ptr<platform::Platform> pc_;
  std::unique_ptr<graphics::Graphics> g_;
  archive::Store store_;
  std::uint32_t archiveBytes_ = 0;
};

// The part of a frame from (x, y), w x h, clipped to the frame.
platform::Frame Crop(const platform::Frame& frame, int x, int y, int w, int h);

}  // namespace vmx::site
