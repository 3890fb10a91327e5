/*
 * Keeps the state of the emulated PC and answers the program's calls from it, leaving input and
 * time to the backend. Input arrives when a keyboard or mouse-button call goes through Polled: the
 * backend's Poll calls back into PressKey, MoveMouseTo and the button methods, and the waiting
 * call then looks at the queues they filled. Screen calls change video memory, text cells or the
 * DAC and set videoChanged_, which TakeChanged reads and clears. A requested close leaves Polled
 * as an exception, so callers of the polling methods must be ready to unwind.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/code_page.h"
#include "common/program_exit.h"
#include "platform/close_signal.h"
#include "platform/frame.h"
#include "platform/text_colours.h"

namespace vmx::platform {

namespace {
// The BIOS ring has 16 slots and keeps one free to tell full from empty, which leaves 15 keys.
constexpr std::size_t kBiosKeyBuffer = 15;
// A space (20h) in the low byte under attribute 07h, grey on black.
constexpr std::uint16_t kBlankCell = 0x0720;
// The platform TellWritten tells: the newest one, while it lasts.
Platform* running = nullptr;
}  // namespace

Platform::Platform(const Settings& settings, std::unique_ptr<Backend> backend)
    : settings_(settings),
      backend_(std::move(backend)),
      video_(kVideoMemoryBytes, 0),
      textFont_(256 * 16, 0),
      memory_(settings.dosMemoryBytes),
      xms_(settings.xmsLargestFreeKb, memory_) {
  text_.fill(kBlankCell);
  ResetDac();
  audio_ = backend_->TakeAudioSink();
  if (!audio_) audio_ = sound::MakeHostlessSink(settings_);
  running = this;
}

Platform::~Platform() {
  // A newer platform may have taken the place already, and it must stay registered when an older
  // one goes.
  if (running == this) running = nullptr;
}

void TellWritten(const std::string& path) {
  if (running == nullptr) return;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  // If the absolute path cannot be worked out, the path goes out as the writer gave it.
  running->Host().Wrote(error ? path : whole.lexically_normal().string());
}

// --- video

void Platform::VbeSetMode(std::uint16_t mode) {
  // Bit 15 clear: the adapter clears its memory.
  if ((mode & 0x8000) == 0) std::fill(video_.begin(), video_.end(), 0);
  // The mode number is in the low nine bits, so 0x8101 selects 640x480 too and merely keeps the
  // memory's contents.
  if ((mode & 0x1FF) == kVesaMode640x480) mode_ = VideoMode::kVesa640x480;
  windowBase_ = 0;
  ResetDac();
  videoChanged_ = true;
}

// The block is cleared first, so a field not set here reads 0. Words are stored low byte first:
// 640 is 0x280, giving 0x80 at byte 16 and 0x02 at byte 17.
void Platform::VbeModeInfo(std::uint16_t, std::span<std::uint8_t, 256> block) const {
  std::fill(block.begin(), block.end(), 0);
  block[0] = 0x9B;                               // supported, colour, graphics, windowed
  block[2] = 0x07;                               // window A readable and writable
  block[4] = kWindowGranularityKb;               // WinGranularity, low byte
  block[6] = kWindowGranularityKb;               // WinSize
  block[8] = 0x00, block[9] = 0xA0;              // WinASegment
  block[16] = 640 & 0xFF, block[17] = 640 >> 8;  // BytesPerScanLine
}

void Platform::VbeSetWindow(std::uint16_t position) {
  ++windowCalls_;
  // Position 3 starts at byte 196608. A position beyond the card is accepted here; the window
  // accessors check the bounds.
  windowBase_ = std::uint32_t{position} * kWindowGranularityKb * 1024;
}

void Platform::BiosSetVideoMode(std::uint8_t mode) {
  if (mode == kBiosLowResMode) {
    mode_ = VideoMode::kLowRes320x200;
    std::fill(video_.begin(), video_.end(), 0);
  } else if (mode == kBiosTextMode) {
    mode_ = VideoMode::kText;
    text_.fill(kBlankCell);
    cursorRow_ = cursorColumn_ = 0;
  }
  ResetDac();
  videoChanged_ = true;
}

void Platform::ResetDac() {
  dac_.fill(Rgb6{});
  std::copy(kTextColours.begin(), kTextColours.end(), dac_.begin());
}

void Platform::OutPort(std::uint16_t port, std::uint8_t value) {
  if (port == 0x3C8) {
    dacIndex_ = value;
    dacComponent_ = 0;
  } else if (port == 0x3C9) {
    // One index write can be followed by a whole palette: each third data byte moves on to the
    // next entry, and the 8-bit index wraps from 255 to 0. Only six bits count, so 0xFF is stored
    // as 63.
    Rgb6& entry = dac_[dacIndex_];
    const std::uint8_t c = value & 0x3F;
    if (dacComponent_ == 0)
      entry.r = c;
    else if (dacComponent_ == 1)
      entry.g = c;
    else
      entry.b = c;
    if (++dacComponent_ == 3) {
      dacComponent_ = 0;
      ++dacIndex_;
    }
    videoChanged_ = true;
  }
}

bool Platform::TakeChanged() {
  const bool changed = videoChanged_;
  videoChanged_ = false;
  return changed;
}

std::string Platform::CopyText() const {
  if (mode_ != VideoMode::kText) return copyText_ ? copyText_() : std::string();
  const std::string screen = TextScreenDump(*this);
  std::string text;
  for (std::size_t at = 0; at < screen.size();) {
    // The loop needs a newline after each row of the dump, because end + 1 is where the next row
    // starts.
    const std::size_t end = screen.find('\n', at);
    std::string_view line(screen.data() + at, end - at);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    text.append(line);
    text.push_back('\n');
    at = end + 1;
  }
  return text;
}

// --- text screen

void Platform::SetTextCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  text_[static_cast<std::size_t>(row * kTextColumns + column)] =
      static_cast<std::uint16_t>((attribute << 8) | character);
  videoChanged_ = true;
}

void Platform::SetTextAttribute(int row, int column, std::uint8_t attribute) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  std::uint16_t& cell = text_[static_cast<std::size_t>(row * kTextColumns + column)];
  cell = static_cast<std::uint16_t>((attribute << 8) | (cell & 0xFF));
  videoChanged_ = true;
}

void Platform::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 0, kTextRows - 1);
  cursorColumn_ = std::clamp(column, 0, kTextColumns - 1);
  videoChanged_ = true;
}

void Platform::LoadTextFont(std::span<const std::uint8_t> glyphs32, std::size_t firstRow) {
  for (std::size_t c = 0; c < 256; ++c) {
    for (std::size_t r = 0; r < 16; ++r) {
      // With firstRow 8, glyph 65 is read from byte 2088 and stored from byte 1040. Rows past the
      // end of a short font come out blank.
      const std::size_t at = c * 32 + firstRow + r;
      textFont_[c * 16 + r] = at < glyphs32.size() ? glyphs32[at] : 0;
    }
  }
  videoChanged_ = true;
}

void Platform::ScrollText() {
  // Copying forwards is right for this overlap, since the destination lies before the source.
  std::copy(text_.begin() + kTextColumns, text_.end(), text_.begin());
  std::fill(text_.end() - kTextColumns, text_.end(), kBlankCell);
}

void Platform::ConsoleWrite(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (mode_ == VideoMode::kText) {
      // Text takes on the colours already in the cell. Attribute 0 would be black on black, so it
      // becomes 07h.
      const std::uint8_t attribute =
          static_cast<std::uint8_t>(text_[static_cast<std::size_t>(cursorRow_ * kTextColumns + cursorColumn_)] >> 8);
      SetTextCell(cursorRow_, cursorColumn_, b, attribute == 0 ? 0x07 : attribute);
      if (++cursorColumn_ == kTextColumns) {
        cursorColumn_ = 0;
        if (++cursorRow_ == kTextRows) {
          ScrollText();
          cursorRow_ = kTextRows - 1;
        }
      }
    }
    // The line is collected in graphics modes too, and reaches standard output at ConsoleEndLine.
    AppendUtf8(consoleLine_, kCodePageToUnicode[b]);
  }
  videoChanged_ = true;
}

void Platform::ConsoleEndLine() {
  if (mode_ == VideoMode::kText) {
    cursorColumn_ = 0;
    if (++cursorRow_ == kTextRows) {
      ScrollText();
      cursorRow_ = kTextRows - 1;
    }
  }
  consoleLine_.push_back('\n');
  std::fwrite(consoleLine_.data(), 1, consoleLine_.size(), stdout);
  std::fflush(stdout);
  consoleLine_.clear();
  videoChanged_ = true;
}

// --- keyboard

void Platform::Polled(bool found) {
  // The backend goes first: its poll may let time pass, which the audio clock then follows, and
  // may request a close, which is tested last. The flag stays set, so later polls throw again.
  backend_->Poll(*this, found);
  audio_->ClockAt(NowMs());
  if (CloseSignalled()) closeRequested_ = true;
  if (closeRequested_) throw CloseRequested{};
}

bool Platform::KeyPressed() {
  // The second half of an extended key is already due, so no poll is needed.
  if (pendingScan_) return true;
  Polled(!keys_.empty());
  return !keys_.empty();
}

std::uint8_t Platform::ReadKey() {
  if (pendingScan_) {
    const std::uint8_t scan = *pendingScan_;
    pendingScan_.reset();
    return scan;
  }
  while (keys_.empty()) Polled(false);
  const BiosKey key = keys_.front();
  keys_.pop_front();
  ++keysRead_;
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  // PgDn is 0x5100: this call returns 0 and the next returns 0x51 without polling.
  if (character == 0) pendingScan_ = static_cast<std::uint8_t>(key >> 8);
  return character;
}

void Platform::PressKey(BiosKey key) {
  // A key that finds the buffer full is dropped.
  if (keys_.size() < kBiosKeyBuffer) keys_.push_back(key);
}

void Platform::TurnWheel(int notches) {
  // The viewer names a copy's text exactly while it shows a page.
  if (notches == 0 || mode_ != VideoMode::kVesa640x480 || typing_ != Typing::kNone || !copyText_) return;
  const BiosKey key = ExtendedKey(notches > 0 ? scan::kPageDown : scan::kPageUp);
  for (int i = 0; i < std::abs(notches); ++i) PressKey(key);
}

void Platform::RequestPage(PageRequest request, bool now) {
  // A newer request replaces one not yet taken. It is stored before the key is pressed, so it is
  // there when the key is read.
  pageRequest_ = std::move(request);
  if (now) PressKey(kPageRequestKey);
}

// --- timer

void Platform::Delay(std::uint32_t ms) {
  backend_->Delay(*this, ms);
  // A close is not looked for here; it waits for the next poll.
  audio_->ClockAt(NowMs());
}

// --- mouse

std::uint16_t Platform::MouseReset() {
  if (!settings_.mousePresent) return 0;
  rangeMinX_ = 0, rangeMaxX_ = 639, rangeMinY_ = 0, rangeMaxY_ = 479;
  // What happened to the buttons before the reset is no longer news.
  ForgetButtonChanges();
  mouse_.x = 320;
  mouse_.y = 240;
  return 0xFFFF;
}

MouseStatus Platform::MouseButtons() {
  // A change that arrives with this very poll shows at the next read, so
  // that the program has seen where the pointer went before a click lands.
  const bool waiting = !buttonChanges_.empty();
  Polled(!keys_.empty());
  // Suppose a press and a release arrive during read 1. That read still gives the old state, reads
  // 2 to 5 show the press, and read 6 shows the release.
  if (waiting && readsOfThisState_ >= kPollsPerButtonState) {
    mouse_.buttons = buttonChanges_.front();
    buttonChanges_.pop_front();
    readsOfThisState_ = 0;
  }
  ++readsOfThisState_;
  return settings_.mousePresent ? mouse_ : MouseStatus{};
}

void Platform::ForgetButtonChanges() {
  // The newest state must be taken before the queue is cleared, since it is read from the queue's
  // end.
  mouse_.buttons = LatestButtons();
  buttonChanges_.clear();
}

void Platform::ChangeMouseButton(std::uint16_t mask, bool down) {
  // Building on the newest queued state keeps buttons independent: left then right down queues 1
  // and then 3.
  const std::uint16_t now = LatestButtons();
  SetMouseButtons(static_cast<std::uint16_t>(down ? now | mask : now & ~mask));
}

void Platform::SetMouseButtons(std::uint16_t buttons) {
  // A repeated state is no change and would only use up reads and room in the queue.
  if (buttons == LatestButtons()) return;
  // A program that is not reading the mouse gets the latest changes only.
  if (buttonChanges_.size() == kButtonChangesKept) buttonChanges_.pop_front();
  buttonChanges_.push_back(buttons);
}

MouseStatus Platform::MousePosition() const {
  if (!settings_.mousePresent) return {};
  MouseStatus now = mouse_;
  now.buttons = LatestButtons();
  return now;
}

void Platform::MouseSetPosition(std::uint16_t x, std::uint16_t y) { MoveMouseTo(x, y); }

void Platform::MouseSetHorizontalRange(std::uint16_t min, std::uint16_t max) {
  // Limits given in reverse order are swapped, which the clamp in MoveMouseTo relies on. Moving
  // the pointer to its own place then pulls it inside the new range.
  rangeMinX_ = std::min(min, max);
  rangeMaxX_ = std::max(min, max);
  MoveMouseTo(mouse_.x, mouse_.y);
}

void Platform::MouseSetVerticalRange(std::uint16_t min, std::uint16_t max) {
  rangeMinY_ = std::min(min, max);
  rangeMaxY_ = std::max(min, max);
  MoveMouseTo(mouse_.x, mouse_.y);
}

void Platform::MoveMouseTo(int x, int y) {
  // Clamping comes before the narrowing, so x = -5 becomes the lower limit instead of wrapping to
  // 65531.
  mouse_.x = static_cast<std::uint16_t>(std::clamp(x, int{rangeMinX_}, int{rangeMaxX_}));
  mouse_.y = static_cast<std::uint16_t>(std::clamp(y, int{rangeMinY_}, int{rangeMaxY_}));
}

}  // namespace vmx::platform
