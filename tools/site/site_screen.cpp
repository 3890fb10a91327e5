/*
 * Draws the magazine's screens into the video memory of a headless machine and copies them out as
 * frames. All methods share that one screen, so the order of calls counts: StartAtMenu paints the
 * whole screen, EnterText and PageBackground redraw only some buttons and blank the text cells on
 * top of it. PagePicture and FullScreenPicture overwrite the screen, so StartAtMenu has to run
 * again before the next PageBackground.
 */
#include "tools/site/site_screen.h"

#include <algorithm>

#include "driver/magazine.h"
#include "graphics/buttons.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "platform/headless/headless_backend.h"
#include "viewer/page_layout.h"
#include "viewer/settings.h"

namespace vmx::site {
namespace {

using viewer::kCounterX;
using viewer::kFullBlock;
using viewer::kHeaderX;
using viewer::kHeaderY;

platform::Settings QuietSettings() {
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  return settings;
}

// What the reader paints where text goes: every body cell, the header's 52
// cells and the page counter's, all in colour 0.
void BlankTextCells(graphics::Graphics& g, std::size_t counterCells) {
  for (std::size_t i = 0; i < viewer::kTitleCells; ++i) {
    graphics::DrawGlyph(g.screen, static_cast<std::uint16_t>(kHeaderX + viewer::kCellWidth * i), kHeaderY, 0, 0,
                        kFullBlock);
  }
  for (std::size_t i = 0; i < counterCells; ++i) {
    graphics::DrawGlyph(g.screen, static_cast<std::uint16_t>(kCounterX + viewer::kCellWidth * i), kHeaderY, 0, 0,
                        kFullBlock);
  }
  for (unsigned line = 1; line <= viewer::kBodyLines; ++line) viewer::BlankCells(g.screen, line);
}

}  // namespace

// The graphics object is built on the machine, so pc_ has to stay declared before g_ in the class.
SiteScreen::SiteScreen(const archive::ArchiveDirectory& directory, std::uint16_t baseOffset, std::uint8_t key)
    : pc_(std::make_unique<platform::Platform>(
          QuietSettings(), std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, "/tmp"))),
      g_(std::make_unique<graphics::Graphics>(*pc_)) {
  if (archive::SetUpStore(store_, pc_->Memory(), pc_->Xms(), directory, baseOffset, key, driver::kArchiveFile,
                          platform::DosFile::Access::kRead)) {
    // If the archive does not open, the size stays 0; Readable then gives 0 for every entry and
    // neither picture method draws a stored picture.
    archiveBytes_ = store_.file->Size();
  }
  graphics::SetGraphicsMode(g_->screen);
  // The grey comes from the default settings, so no reader's saved choice changes the site.
  graphics::SetTextGrey(g_->ui, viewer::DefaultSettings().TextGrey());
}

SiteScreen::~SiteScreen() = default;

std::uint32_t SiteScreen::Readable(std::size_t index) const {
  const std::int64_t start = archive::ArchivePosition(store_, index, 0);
  // Signed 64-bit arithmetic lets an entry that starts past the end of the file come out negative
  // and be clamped to 0. In a file of 1000 bytes, an entry of 300 bytes at 900 has 100 readable,
  // and one at 1200 has none.
  const std::int64_t there =
      std::clamp<std::int64_t>(std::int64_t{archiveBytes_} - start, 0, store_.directory[index].size);
  return static_cast<std::uint32_t>(there);
}

void SiteScreen::StartAtMenu(std::uint16_t menuPageCount) {
  graphics::Graphics& g = *g_;
  graphics::SetGraphicsMode(g.screen);
  g.buttonPressed.fill(false);
  graphics::ShowFullScreenPicture(g, store_, Name12(archive::kBackground), false);
  graphics::ShowUiColours(g.Pc(), g.ui);
  // The menu's looks at start: nothing to go back to, on its first page.
  graphics::ShowMenuButton(g, store_, true);
  graphics::ShowHelpButton(g, store_, false);
  graphics::ShowLeftButton(g, store_, true);
  // A menu of one page has no next page either, so this button gets the same look as the left one.
  graphics::ShowRightButton(g, store_, menuPageCount <= 1);
  graphics::ShowBackButton(g, store_, true);
}

void SiteScreen::EnterText(bool helpPage) {
  graphics::ShowMenuButton(*g_, store_, false);
  if (!helpPage) graphics::ShowHelpButton(*g_, store_, false);
}

platform::Frame SiteScreen::PageBackground(const PageLooks& looks) {
  graphics::Graphics& g = *g_;
  // On page 1 of 3 only the left flag is true, on page 3 only the right one. The menu and help
  // buttons stay as StartAtMenu and EnterText left them.
  graphics::ShowLeftButton(g, store_, looks.page == 1);
  graphics::ShowRightButton(g, store_, looks.page == looks.pageCount);
  graphics::ShowBackButton(g, store_, looks.menu);
  BlankTextCells(g, looks.counterCells);
  return platform::CaptureFrame(*pc_);
}

std::optional<platform::Frame> SiteScreen::PagePicture(const Name12& name) {
  const auto size = graphics::PictureSize(*g_, store_, name);
  const std::size_t index = archive::FindEntry(store_.directory, name);
  // Index 0 means that no entry has the name. It is tested before Readable, and an entry the file
  // holds only in part is refused.
  if (!size || index == 0 || Readable(index) < store_.directory[index].size) return std::nullopt;
  const auto [width, height] = *size;
  if (width == 0 || height == 0 || width >= graphics::kScreenWidth) return std::nullopt;
  // Drawn from the corner of a cleared screen, in the colours the page has.
  std::fill(pc_->VideoMemory().begin(), pc_->VideoMemory().end(), std::uint8_t{0});
  graphics::DrawPicture(*g_, store_, name, 0, 0);
  // A picture taller than the screen is cut at its lower edge, while one as wide as the screen was
  // refused above.
  return Crop(platform::CaptureFrame(*pc_), 0, 0, width, std::min<int>(height, graphics::kScreenHeight));
}

std::optional<platform::Frame> SiteScreen::FullScreenPicture(const Name12& name) {
  const std::size_t index = archive::FindEntry(store_.directory, name);
  if (index == 0 || Readable(index) < store_.directory[index].size || !graphics::PictureSize(*g_, store_, name)) {
    return std::nullopt;
  }
  graphics::SetGraphicsMode(g_->screen);
  graphics::ShowFullScreenPicture(*g_, store_, name, false);
  // The frame has to be taken before the mode is set again for the next drawing.
  platform::Frame frame = platform::CaptureFrame(*pc_);
  graphics::SetGraphicsMode(g_->screen);
  return frame;
}

// Clips only at the right and lower edges, so x and y must not be negative. From a frame 320 wide,
// x = 300 and w = 50 give 20 columns.
platform::Frame Crop(const platform::Frame& frame, int x, int y, int w, int h) {
  platform::Frame out;
  out.palette = frame.palette;
  out.width = std::max(0, std::min(w, frame.width - x));
  out.height = std::max(0, std::min(h, frame.height - y));
  out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int row = 0; row < out.height; ++row) {
    // Rows lie end to end, one element per pixel: in a frame 320 wide, (2, 3) is at 3 * 320 + 2 =
    // 962.
    const auto from = frame.pixels.begin() + (y + row) * frame.width + x;
    out.pixels.insert(out.pixels.end(), from, from + out.width);
  }
  return out;
}

}  // namespace vmx::site
