#pragma once
// The PC the magazine was written for, as a set of emulated services: video
// BIOS and VESA window, VGA DAC, text screen, keyboard BIOS, timer, mouse
// driver, conventional memory and the XMS driver. The program logic calls
// these exactly where it would have called the real ones. A Backend supplies
// what only the host can: input, time and presentation.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/settings.h"
#include "platform/xms.h"

namespace vmx::platform {

enum class VideoMode : std::uint8_t { kText, kVesa640x480, kLowRes320x200 };

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb6&) const = default;
};

inline constexpr std::uint32_t kVideoMemoryBytes = 512 * 1024;
inline constexpr std::uint32_t kBankBytes = 65536;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr std::uint16_t kVesaMode640x480 = 0x101;
inline constexpr std::uint8_t kBiosTextMode = 0x03;
inline constexpr std::uint8_t kBiosLowResMode = 0x13;
inline constexpr std::uint8_t kWindowGranularityKb = 64;
// Reads of the mouse buttons that see one state before the next queued one
// shows: more than any of the magazine's loops makes in one pass (it reads
// the left button, then the right).
inline constexpr int kPollsPerButtonState = 4;
// Button changes kept for a program that is not reading the mouse; older
// ones go first.
inline constexpr std::size_t kButtonChangesKept = 8;

struct MouseStatus {
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

class Platform;

// What the line the program reads from the keyboard takes, for a host whose
// keyboard shows only when asked for (a phone's).
enum class Typing : std::uint8_t { kNone, kDigits, kText };

// A page of the issue asked for from outside the program: where a browser's
// address points when the magazine starts, and where its Forward button
// returns to.
struct PageRequest {
  std::string name;  // as the directory names it, VEZER.TXT
  std::uint16_t page = 1;
};

// A driver the program loads that stays resident for the run, as the sound
// kit's does: the PC keeps it, and lets it go before its own devices. The
// driver's own code makes it and finds it again (see sound::Kit).
class ResidentDriver {
 public:
  virtual ~ResidentDriver() = default;
};

// Polls in a row that find a key waiting which the program never reads
// (it holds on until a mouse button is let go, say): after this many the
// program counts as waiting although the keyboard buffer is not empty.
inline constexpr int kPollsPastAnUnreadKey = 64;

// What only the host can supply. Every poll of the keyboard or the mouse
// buttons reaches the backend, which feeds input (from a window or from a
// script) and decides how waiting costs time.
class Backend {
 public:
  virtual ~Backend() = default;
  // Called at every keyboard test, key read and mouse-button read, before the
  // program looks; `found` says whether a key is already waiting. A poll may
  // deliver any number of keys, moves and button changes: the platform keeps
  // keys and button changes in order, so a press and a release delivered in
  // one poll still reach the program as a click (see MouseButtons).
  //
  // The program is *waiting for input* when its polls bring it nothing new:
  // several polls in a row that find no key (a waiting loop), or
  // kPollsPastAnUnreadKey polls in a row that find a key but take none from
  // the buffer (KeysRead() stays the same). A poll that empties the keyboard
  // buffer, or that comes right after a key or a button change arrived, is
  // not waiting. A waiting program may be put to sleep (a window) or handed
  // its next scripted event (headless, which ends the run with 250 when the
  // script is used up).
  virtual void Poll(Platform& pc, bool found) = 0;
  virtual void Delay(Platform& pc, std::uint32_t ms) = 0;
  virtual std::uint64_t NowMs() const = 0;
  // The magazine has finished with the screen; a backend may show it once more.
  virtual void Finish(Platform&) {}
  // A start-up error that ends the run, as UTF-8, already on the console. A
  // reader who started the magazine from a desktop sees no console: a window
  // shows it in a message box too and returns once that is closed.
  virtual void ShowError(Platform&, const std::string&) {}
  // The program reads a line of input now (or no longer, with kNone).
  virtual void WantTyping(Typing) {}
  // A page of a text is on the screen (its first page is 1).
  virtual void PageShown(const std::string& /*name*/, std::uint16_t /*page*/) {}
  // The program wrote a file for the reader (an export, an attachment),
  // named by its absolute path. Nothing on the screen says so: a window may
  // say where it went.
  virtual void Wrote(const std::string& /*path*/) {}

  // Where the sound goes, chosen with the backend; the platform takes it
  // over when it starts (and mixes nothing if none was attached).
  void AttachAudioSink(std::unique_ptr<sound::AudioSink> sink) { audioSink_ = std::move(sink); }
  std::unique_ptr<sound::AudioSink> TakeAudioSink() { return std::move(audioSink_); }

 private:
  std::unique_ptr<sound::AudioSink> audioSink_;
};

class Platform {
 public:
  Platform(const Settings& settings, std::unique_ptr<Backend> backend);
  ~Platform();

  const Settings& Config() const { return settings_; }
  Backend& Host() { return *backend_; }

  // --- Video BIOS and VESA BIOS extensions
  bool VbeControllerInfo() const { return settings_.vesaPresent; }                 // 4F00h answered with AL = 4Fh
  void VbeSetMode(std::uint16_t mode);                                             // 4F02h
  void VbeModeInfo(std::uint16_t mode, std::span<std::uint8_t, 256> block) const;  // 4F01h
  void VbeSetWindow(std::uint16_t position);                                       // 4F05h, window A
  void BiosSetVideoMode(std::uint8_t mode);                                        // INT 10h, AH = 00h
  VideoMode Mode() const { return mode_; }
  std::uint64_t WindowCalls() const { return windowCalls_; }

  // The 64 KB window at A000h. Accesses past the card's memory read 0 and are dropped.
  // The window is 64 KB: a position past it reaches nothing, as on the card.
  std::uint8_t WindowRead(std::uint32_t position) const {
    const std::uint32_t at = windowBase_ + position;
    return position < kBankBytes && at < kVideoMemoryBytes ? video_[at] : 0;
  }
  void WindowWrite(std::uint32_t position, std::uint8_t value) {
    const std::uint32_t at = windowBase_ + position;
    if (position < kBankBytes && at < kVideoMemoryBytes) video_[at] = value;
    videoChanged_ = true;
  }
  // Eight pixels in a row, the first at the lowest address, as one store.
  void WindowWrite8(std::uint32_t position, std::uint64_t pixels) {
    const std::uint32_t at = windowBase_ + position;
    if (std::endian::native == std::endian::little && position + 8 <= kBankBytes && at + 8 <= kVideoMemoryBytes) {
      std::memcpy(&video_[at], &pixels, 8);
      videoChanged_ = true;
      return;
    }
    for (std::uint32_t i = 0; i < 8; ++i) WindowWrite(position + i, static_cast<std::uint8_t>(pixels >> (8 * i)));
  }
  // The window as a program reaches it through its segment: the bytes of
  // the card's memory behind it now, fewer (or none) where the card ends.
  // Writes through it count as a change of the screen.
  std::span<std::uint8_t> Window() {
    videoChanged_ = true;
    const std::uint32_t start = std::min(windowBase_, kVideoMemoryBytes);
    return std::span<std::uint8_t>(video_).subspan(start, std::min(kBankBytes, kVideoMemoryBytes - start));
  }
  std::span<const std::uint8_t> VideoMemory() const { return video_; }
  std::span<std::uint8_t> VideoMemory() { return video_; }

  // --- VGA DAC through its ports (3C8h write index, 3C9h data)
  void OutPort(std::uint16_t port, std::uint8_t value);
  const std::array<Rgb6, 256>& Dac() const { return dac_; }

  // --- Text screen (B800h): character in the low byte, attribute in the high byte
  std::span<std::uint16_t, kTextColumns * kTextRows> TextCells() { return text_; }
  std::span<const std::uint16_t, kTextColumns * kTextRows> TextCells() const { return text_; }
  void SetTextCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void SetTextAttribute(int row, int column, std::uint8_t attribute);
  // Rows and columns from 0, as the BIOS counts them.
  void SetCursor(int row, int column);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  // The character generator: 256 glyphs of 32 bytes, the 16 rows of glyph c
  // at byte c * 32 + firstRow.
  void LoadTextFont(std::span<const std::uint8_t> glyphs32, std::size_t firstRow);
  // Row r (0 to 15) of glyph c, bit 7 the leftmost pixel.
  std::uint8_t TextFontRow(std::uint8_t c, int r) const { return textFont_[c * 16u + static_cast<unsigned>(r)]; }

  // Console output: teletype on the text screen, and UTF-8 lines on standard output.
  void ConsoleWrite(std::span<const std::uint8_t> text);
  void ConsoleEndLine();

  // --- Keyboard BIOS
  bool KeyPressed();           // INT 16h, AH = 01h
  std::uint8_t ReadKey();      // a character, or 0 and then the scan code on the next call
  void PressKey(BiosKey key);  // backends: a key arrives in the BIOS buffer
  bool KeyBufferEmpty() const { return keys_.empty() && !pendingScan_; }
  // Keys taken from the buffer so far; backends tell waiting from reading by it.
  std::uint64_t KeysRead() const { return keysRead_; }

  // --- Timer
  void Delay(std::uint32_t ms);
  std::uint64_t NowMs() const { return backend_->NowMs(); }

  // --- Mouse driver (INT 33h)
  std::uint16_t MouseReset();  // function 0
  // Function 3, as a poll for input. Button changes are reported one after
  // the other in the order they arrived, each held for kPollsPerButtonState
  // reads, so that a press and a release that arrive together are still
  // seen, by a loop that reads each button once a pass, as one click. A
  // change that arrives with a read's own poll shows from the next read,
  // after the program has seen the movement that came with it.
  MouseStatus MouseButtons();
  MouseStatus MousePosition() const;  // function 3 without polling: the position, and the buttons as they are now
  void MouseSetPosition(std::uint16_t x, std::uint16_t y);             // function 4
  void MouseSetHorizontalRange(std::uint16_t min, std::uint16_t max);  // function 7
  void MouseSetVerticalRange(std::uint16_t min, std::uint16_t max);    // function 8
  // Backends: the device moved or its buttons changed.
  void MoveMouseTo(int x, int y);
  // A button went down or up (after the changes still queued).
  void ChangeMouseButton(std::uint16_t mask, bool down);
  // The buttons as they are now become the state reported, and the changes
  // still queued go, as at a reset. For a program that reads only the
  // keyboard for a while: the driver answers with the buttons as they are
  // when it is asked again, so clicks made meanwhile are gone.
  void ForgetButtonChanges();
  // A line of input begins or ends; a host may bring up its keyboard.
  void WantTyping(Typing kind) {
    typing_ = kind;
    backend_->WantTyping(kind);
  }
  // Backends: the mouse wheel turned by whole notches, positive towards the
  // reader. Each notch turns the page as PgDn (towards) or PgUp does, but
  // only while the viewer shows a page and no line is being read: a picture
  // or the title ends its wait at any key, and the text screens read the
  // page keys for a list of their own.
  void TurnWheel(int notches);

  // --- Pages asked for from outside, beside the magazine
  // A viewer tells which page it shows; a host may name it (a browser's address).
  void ShowingPage(const std::string& name, std::uint16_t page) { backend_->PageShown(name, page); }
  // Backends: a page is asked for. With `now`, a viewer waiting for a key is
  // told by kPageRequestKey; without, the request waits to be taken (at the start).
  void RequestPage(PageRequest request, bool now);
  std::optional<PageRequest> TakePageRequest() { return std::exchange(pageRequest_, std::nullopt); }
  // All buttons at once, queued like any change.
  void SetMouseButtons(std::uint16_t buttons);
  // Changes that have arrived and that the program has yet to read: a
  // program reading the buttons has something to see, and is not idle.
  bool ButtonChangesWaiting() const { return !buttonChanges_.empty(); }
  bool MouseInstalled() const { return settings_.mousePresent; }
  std::uint16_t MouseMinX() const { return rangeMinX_; }
  std::uint16_t MouseMaxX() const { return rangeMaxX_; }
  std::uint16_t MouseMinY() const { return rangeMinY_; }
  std::uint16_t MouseMaxY() const { return rangeMaxY_; }

  // --- Memory
  ConventionalMemory& Memory() { return memory_; }
  XmsDriver& Xms() { return xms_; }

  // --- The sound output the settings chose, whose time follows the PC's clock
  sound::AudioSink& Audio() { return *audio_; }
  // --- The resident driver, if one was loaded
  ResidentDriver* Resident() { return resident_.get(); }
  void LoadResident(std::unique_ptr<ResidentDriver> driver) { resident_ = std::move(driver); }

  // --- DOS break checking: the magazine switches it off for the whole run.
  void SetBreakChecking(bool on) { breakChecking_ = on; }
  bool BreakChecking() const { return breakChecking_; }

  // A request from outside (window closed, SIGTERM) to end as after a confirmed exit.
  void RequestClose() { closeRequested_ = true; }
  bool CloseWasRequested() const { return closeRequested_; }

  // Presentation bookkeeping: whether anything visible changed since the last look.
  bool TakeChanged();

  // --- Copying to the desktop's clipboard (Ctrl+C in the window), beside the magazine
  // The viewer names what a copy takes while it shows a page; an empty provider takes nothing.
  void SetCopyText(std::function<std::string()> provider) { copyText_ = std::move(provider); }
  // UTF-8: the text screen in text mode (its lines without trailing blanks),
  // else what the provider gives; empty when there is nothing to copy.
  std::string CopyText() const;
  // What the last copy took; a backend without a desktop keeps it only here.
  void SetClipboard(std::string text) { clipboard_ = std::move(text); }
  const std::string& Clipboard() const { return clipboard_; }

 private:
  void Polled(bool found);
  // The buttons as the newest change left them, reported or not.
  std::uint16_t LatestButtons() const { return buttonChanges_.empty() ? mouse_.buttons : buttonChanges_.back(); }
  void ResetDac();
  void ScrollText();

  Settings settings_;
  std::unique_ptr<Backend> backend_;
  std::vector<std::uint8_t> video_;
  std::uint32_t windowBase_ = 0;
  std::uint64_t windowCalls_ = 0;
  VideoMode mode_ = VideoMode::kText;
  bool videoChanged_ = true;

  std::array<Rgb6, 256> dac_{};
  std::uint8_t dacIndex_ = 0;
  int dacComponent_ = 0;

  std::array<std::uint16_t, kTextColumns * kTextRows> text_{};
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  std::vector<std::uint8_t> textFont_;
  std::string consoleLine_;

  std::deque<BiosKey> keys_;
  std::optional<std::uint8_t> pendingScan_;
  std::uint64_t keysRead_ = 0;

  MouseStatus mouse_;
  std::deque<std::uint16_t> buttonChanges_;  // states not yet reported, oldest first
  int readsOfThisState_ = kPollsPerButtonState;
  std::uint16_t rangeMinX_ = 0, rangeMaxX_ = 639, rangeMinY_ = 0, rangeMaxY_ = 479;
  std::optional<PageRequest> pageRequest_;
  Typing typing_ = Typing::kNone;

  ConventionalMemory memory_;
  XmsDriver xms_;
  bool breakChecking_ = true;
  bool closeRequested_ = false;
  std::function<std::string()> copyText_;
  std::string clipboard_;

  // Last, so that they go first: the driver stops the device before the
  // device goes, and the device before the backend does.
  std::unique_ptr<sound::AudioSink> audio_;
  std::unique_ptr<ResidentDriver> resident_;
};

// A writer anywhere in the program tells the platform of the run what it
// wrote for the reader (see Backend::Wrote). The file services belong to
// the process, as DOS's did, so a writer need not hold the platform; with
// none running (a tool) nobody is told.
void TellWritten(const std::string& path);

// The backend the settings ask for. Errors (an unreadable script) throw ProgramExit.
std::unique_ptr<Backend> MakeBackend(const Settings& settings);

}  // namespace vmx::platform
