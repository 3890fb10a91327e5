#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/code_page.h"
#include "common/program_exit.h"
#include "platform/diagnostic.h"
#include "platform/dos_file.h"
#include "platform/frame.h"
#include "platform/screenshot.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/whole_file.h"
#include "platform/window/sharp_scaler.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_input.h"
#include "platform/window/window_settings.h"
#include "platform/window/window_title.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/canvas.h"
#include "platform/web/keeper.h"
#include "platform/web/page.h"
#include "platform/web/page_input.h"
#endif

namespace vmx::platform {
namespace {

namespace fs = std::filesystem;

// The longest an idle poll sleeps. An event, a frame falling due and the
// text screen's blinking end the wait sooner; the program itself never
// reads the clock while it polls, so the limit only bounds how late a stop
// from outside (SIGTERM) is seen. A page has no such stop: the tab closing
// is the page's to handle, and there the wait is long.
#ifdef __EMSCRIPTEN__
constexpr std::uint32_t kIdleWaitMs = 500;
#else
constexpr std::uint32_t kIdleWaitMs = 40;
#endif
constexpr int kFallbackRefreshHz = 60;
// Longer than any window manager takes to frame a new window.
constexpr std::uint64_t kFramingMs = 3000;

#ifdef __EMSCRIPTEN__
// The page gives the canvas as many pixels as its box covers on the
// display, and sizes it anew when the box or the pixel ratio changes; SDL
// keeps a window of fixed points over it, which only maps the mouse (a
// window SDL resizes itself would size the canvas by its own rounding).
constexpr Uint32 kWindowFlags = 0;
#else
constexpr Uint32 kWindowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif

// SDL's stand-ins for a display, which show nothing to anybody.
bool Invisible(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

// SDL's own words for a list of drivers that all failed say nothing useful.
std::string NoDisplayReason() {
  const std::string x = ProcessEnvironment("DISPLAY").value_or(""),
                    wayland = ProcessEnvironment("WAYLAND_DISPLAY").value_or("");
  if (x.empty() && wayland.empty()) return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return "the display cannot be reached (" + (x.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + x) + ")";
}

// Without SDL_VIDEODRIVER, SDL falls back on its offscreen driver when no
// display answers, and the magazine would run unseen until killed. Only the
// drivers that show something are offered then; a driver named in the
// environment is taken as asked (tests run offscreen that way).
void StartVideo() {
  const bool asked = !ProcessEnvironment("SDL_VIDEODRIVER").value_or("").empty();
  if (!asked) {
    std::string visible;
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n; ++i) {
      const std::string_view name = SDL_GetVideoDriver(i);
      // Without a compositor named, the Wayland client library only complains on standard error.
      if (Invisible(name) || (name == "wayland" && ProcessEnvironment("WAYLAND_DISPLAY").value_or("").empty()))
        continue;
      visible += (visible.empty() ? "" : ",") + std::string(name);
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, visible.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return;
  const std::string reason = asked ? SDL_GetError() : NoDisplayReason();
  throw ProgramExit{kExitNoWindow, "cannot open a window: " + reason};
}

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const Settings& settings)
      : scaleMode_(settings.wholeMultiples ? ScaleMode::kInteger : ScaleMode::kSharp) {
    // Ctrl+C and Ctrl+Break in the window are keys, never a reason to stop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // The window's own pixels, pushed a rectangle at a time. Left to itself
    // SDL would put a 3D renderer behind them, which redraws the whole
    // window for every rectangle (and without a graphics card, on the processor).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    StartVideo();
#ifdef __EMSCRIPTEN__
    // Touch is the page's to read: SDL's own handling would keep the
    // browser from zooming, and its mouse made of taps would click twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    for (const Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION}) SDL_EventState(type, SDL_IGNORE);
#endif
    // The window opens as the reader left it, where that is still on a display.
    settingsPath_ = WindowSettingsPath(ProcessEnvironment);
    remembered_ = settingsPath_ ? ReadWindowSettings(*settingsPath_) : WindowSettings{};
    placement_ = PlaceWindow(remembered_, settings.scale, UsableAreas());
    const WindowPlacement& place = placement_;
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(static_cast<int>(place.display)));
    const int x = place.position ? place.position->x : centred;
    const int y = place.position ? place.position->y : centred;
    window_ = SDL_CreateWindow(kWindowTitle, x, y, place.size.w, place.size.h, kWindowFlags);
    if (window_ == nullptr) throw ProgramExit{kExitNoWindow, std::string("cannot open a window: ") + SDL_GetError()};
    // Below one screen's worth the font can no longer be read.
    SDL_SetWindowMinimumSize(window_, kSmallestWindow.w, kSmallestWindow.h);
    start_ = std::chrono::steady_clock::now();
    SettleFrame();
    RememberWindowed();
    if (place.fullScreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_StartTextInput();
    ReadRefreshRate();
#ifdef __EMSCRIPTEN__
    // Last: SDL gives the canvas its window's size whenever it sizes the window.
    web::FitCanvas();
#endif
  }

  ~SdlBackend() override {
#ifdef __EMSCRIPTEN__
    web::SetCopySource(nullptr);
#endif
    SaveWindow();
    if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Poll(Platform& pc, bool found) override {
    FollowProgramMouse(pc);
#ifndef __EMSCRIPTEN__
    RestoreTitleIfDue();
#endif
    const bool arrived = PumpEvents(pc);
    PresentIfDue(pc);
    if (arrived) {
      quietPolls_ = 0;
      return;
    }
    if (found && ++quietPolls_ < kPollsPastAnUnreadKey) return;
    // A click that arrived whole (a tap: its press and release together)
    // shows a read at a time; the reads between are not idle.
    if (pc.ButtonChangesWaiting()) return;
    WaitForEvents(pc);
  }

  void Delay(Platform& pc, std::uint32_t ms) override {
    const std::uint64_t until = NowMs() + ms;
    PresentIfDue(pc);
    while (NowMs() < until) {
      // Events wait in the queue for the next poll; only the window is kept alive.
      SDL_PumpEvents();
      // SDL's wait, not the thread's: in a browser it hands the page its turn.
      SDL_Delay(static_cast<Uint32>(std::min<std::uint64_t>(until - NowMs(), 5)));
      PresentIfDue(pc);
    }
#ifndef __EMSCRIPTEN__
    RestoreTitleIfDue();
#endif
  }

  std::uint64_t NowMs() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  void Finish(Platform& pc) override {
    dirty_ = true;
    nextPresentMs_ = 0;
    PresentIfDue(pc);
  }

#ifdef __EMSCRIPTEN__
  void WantTyping(Typing kind) override { web::AskForKeyboard(static_cast<int>(kind)); }
  void PageShown(const std::string& name, std::uint16_t page) override { web::TellPageShown(name, page); }
#else
  // A page offers what it wrote as a download; a desktop window says where it went.
  void Wrote(const std::string& path) override { SayInTitle(WrittenTitle(path)); }
#endif

  void ShowError(Platform& pc, const std::string& text) override {
    // The console text behind the box, so the window is not left blank.
    Finish(pc);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velmorax", text.c_str(), window_) != 0) {
      Diagnose(std::string("the message cannot be shown in a box: ") + SDL_GetError());
    }
  }

 private:
  // --- input

  // Returns whether anything arrived. Button changes go to the platform in
  // order, which shows each after the movement that came with it.
  bool PumpEvents(Platform& pc) {
    bool arrived = TakeFromThePage(pc);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      arrived = true;
      switch (e.type) {
        case SDL_QUIT:
          pc.RequestClose();
          break;
        case SDL_KEYDOWN:
          framing_ = false;  // the reader has the window now
          KeyDown(pc, e.key.keysym, e.key.repeat != 0);
          break;
        case SDL_TEXTINPUT:
          if (!dropText_) TypeText(pc, e.text.text);
          dropText_ = false;
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID) MoveTo(pc, e.motion.x, e.motion.y);
          break;
#ifndef __EMSCRIPTEN__
        // A page scrolls in a browser as the page's own wheel has it.
        case SDL_MOUSEWHEEL:
          // SDL counts away from the reader; only the vertical wheel turns pages.
          if (e.wheel.which != SDL_TOUCH_MOUSEID) pc.TurnWheel(-wheel_.Add(e.wheel.preciseY));
          break;
#endif
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // A touch screen's taps are the page's to read (a drag there
          // pans or turns pages); SDL's mouse made of them would click twice.
          if (e.button.which == SDL_TOUCH_MOUSEID) break;
          framing_ = false;
          MoveTo(pc, e.button.x, e.button.y);
          SetButton(pc, e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
          break;
        case SDL_WINDOWEVENT:
          SettleFrame();
          if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED) {
            ReadRefreshRate();
          }
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) KeepReadable();
          if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            RememberWindowed();
          }
          if (e.window.event == SDL_WINDOWEVENT_LEAVE) ShowDesktopCursor(true);
          dirty_ = true;
          pushAll_ = true;
          break;
        default:
          break;
      }
    }
    return arrived;
  }

#ifdef __EMSCRIPTEN__
  // What the page itself took in since the last poll.
  bool TakeFromThePage(Platform& pc) {
    if (!copySourceSet_) {
      web::SetCopySource([&pc] {
        std::string text = pc.CopyText();
        if (!text.empty()) pc.SetClipboard(text);
        return text;
      });
      copySourceSet_ = true;
    }
    // A tap's click comes a few polls after its move, as a finger's press
    // would once the pointer got there: a program that follows the pointer
    // between its reads (the exit box) has seen where it went before the
    // click lands. What the page sent after the tap waits for its click.
    if (tapClickIn_ > 0) {
      --tapClickIn_;
      return true;
    }
    if (tapClickIn_ == 0) {
      pc.ChangeMouseButton(1, true);
      pc.ChangeMouseButton(1, false);
      tapClickIn_ = -1;
    }
    for (web::PageEvent& e : web::TakePageInput()) pageEvents_.push_back(std::move(e));
    const bool arrived = !pageEvents_.empty();
    while (!pageEvents_.empty() && tapClickIn_ < 0) {
      const web::PageEvent e = std::move(pageEvents_.front());
      pageEvents_.pop_front();
      switch (e.kind) {
        case web::PageEvent::Kind::kKey:
          pc.PressKey(e.key);
          break;
        case web::PageEvent::Kind::kText:
          TypeText(pc, e.text.c_str());
          break;
        case web::PageEvent::Kind::kTap:
          MoveToPixel(pc, e.x, e.y);
          tapClickIn_ = kPollsPerButtonState;
          break;
        case web::PageEvent::Kind::kResized:
          dirty_ = true;
          pushAll_ = true;
          break;
        case web::PageEvent::Kind::kOpen:
          pc.RequestPage(e.request, e.now);
          break;
      }
    }
    return arrived;
  }

  // A point of the canvas's own pixels, where a tap lands.
  void MoveToPixel(Platform& pc, int x, int y) {
    const std::optional<WindowSize> output = OutputSize();
    if (!output) return;
    const WindowPoint p =
        ToScreen(AreaFor(scaleMode_, output->w, output->h), output->w, output->h, output->w, output->h, x, y);
    pc.MoveMouseTo(p.x, p.y);
    reportedMouse_ = pc.MousePosition();
  }
#else
  static bool TakeFromThePage(Platform&) { return false; }
#endif

  void KeyDown(Platform& pc, const SDL_Keysym& k, bool repeated) {
    // Left Alt makes commands; the character that the same press may also
    // type (Alt+1 types '1' on some desktops) is not the reader's.
    dropText_ = (k.mod & KMOD_LALT) != 0;
    const bool enter = k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (k.mod & KMOD_ALT) != 0) {
      if (!repeated) ToggleFullScreen();
      return;
    }
    // The desktop's own keys: neither reaches the keyboard buffer.
    if (k.scancode == kScreenshotKey) {
      if (!repeated) Screenshot(pc);
      return;
    }
    if (IsCopyKey(k)) {
      dropText_ = true;
      if (!repeated) CopyToClipboard(pc);
      return;
    }
    if (auto key = BiosKeyFor(k)) pc.PressKey(*key);
  }

#ifdef __EMSCRIPTEN__
  // The page offers the picture as a download.
  void Screenshot(const Platform& pc) const { TakeScreenshot(pc, shownPhase_); }
#else
  void Screenshot(const Platform& pc) {
    const fs::path folder = PicturesFolder(ProcessEnvironment).value_or(fs::path("."));
    if (const auto picture = WriteScreenshot(pc, folder, std::time(nullptr), shownPhase_)) {
      SayInTitle(WrittenTitle(*picture));
    } else {
      SayInTitle(NotWrittenTitle("Screenshot", folder, WhyNotWritten(folder)));
    }
  }

  // The screenshot's writer has said what failed on standard error, which a
  // reader at a desktop does not see; the folder is asked again with a file
  // of this process's own, as large as a screenshot may be (so that a full
  // disk shows too), which goes again at once.
  static std::string WhyNotWritten(const fs::path& folder) {
    try {
      WholeFile probe((folder / ".velmorax-probe").string());
      probe.Write(std::vector<std::uint8_t>(kAreaWidth * kAreaHeight));
    } catch (const ProgramExit& e) {
      return FileErrorText(e.code);
    }
    return "the write failed";
  }

  // For a few seconds, unless the window fills the screen, where no title shows.
  void SayInTitle(const std::string& text) {
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) return;
    SDL_SetWindowTitle(window_, text.c_str());
    titleUntilMs_ = NowMs() + kTitleMessageMs;
  }

  void RestoreTitleIfDue() {
    if (!titleUntilMs_ || NowMs() < *titleUntilMs_) return;
    SDL_SetWindowTitle(window_, kWindowTitle);
    titleUntilMs_.reset();
  }
#endif

  // A copy of nothing (a picture on the screen) leaves the clipboard as it was.
  static void CopyToClipboard(Platform& pc) {
    std::string text = pc.CopyText();
    if (text.empty()) return;
#ifdef __EMSCRIPTEN__
    // SDL has no clipboard in a browser; the page has one.
    web::CopyToClipboard(text);
#else
    if (SDL_SetClipboardText(text.c_str()) != 0) {
      Diagnose(std::string("the page cannot be copied: ") + SDL_GetError());
    }
#endif
    pc.SetClipboard(std::move(text));
  }

  static void TypeText(Platform& pc, const char* utf8) {
    const std::string_view text(utf8);
    for (std::size_t i = 0; i < text.size();) {
      if (auto byte = CodePageByte(DecodeUtf8(text, i)); byte && *byte >= 32) pc.PressKey(CharacterKey(*byte));
    }
  }

  void MoveTo(Platform& pc, int x, int y) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const WindowSize output = OutputSize().value_or(WindowSize{windowWidth, windowHeight});
    const WindowPoint p =
        ToScreen(AreaFor(scaleMode_, output.w, output.h), windowWidth, windowHeight, output.w, output.h, x, y);
    ShowDesktopCursor(!p.overPicture);
    pc.MoveMouseTo(p.x, p.y);
    reportedMouse_ = pc.MousePosition();
  }

  // The program placed the mouse itself (a reset, or putting the pointer
  // back): the desktop cursor follows, so the next movement starts there.
  void FollowProgramMouse(Platform& pc) {
    const MouseStatus now = pc.MousePosition();
    if (now.x == reportedMouse_.x && now.y == reportedMouse_.y) return;
    reportedMouse_ = now;
    if (SDL_GetMouseFocus() != window_) return;
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const std::optional<WindowSize> output = OutputSize();
    if (!output) return;
    const WindowRect area = AreaFor(scaleMode_, output->w, output->h);
    const double px = area.x + (now.x + 0.5) * area.w / kAreaWidth;
    const double py = area.y + (now.y + 0.5) * area.h / kAreaHeight;
    SDL_WarpMouseInWindow(window_, static_cast<int>(px * windowWidth / output->w),
                          static_cast<int>(py * windowHeight / output->h));
  }

  // Every press and release goes to the platform in order; a press and its
  // release in one pump (a touchpad tap) still reach the program as a click.
  static void SetButton(Platform& pc, Uint8 button, bool down) {
    const std::uint16_t mask = button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
    if (mask != 0) pc.ChangeMouseButton(mask, down);
  }

  // Over the picture the magazine draws its own pointer.
  void ShowDesktopCursor(bool show) {
    if (show == desktopCursorShown_) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    desktopCursorShown_ = show;
  }

  // --- the window's place, kept for the next start

  // Where windows may go: each display without its panels and docks, in
  // SDL's order of displays (the primary one first), its whole bounds when
  // SDL cannot tell the usable part.
  static std::vector<WindowRect> UsableAreas() {
    std::vector<WindowRect> areas;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
      SDL_Rect bounds{};
      if (SDL_GetDisplayUsableBounds(i, &bounds) != 0 && SDL_GetDisplayBounds(i, &bounds) != 0) bounds = {};
      areas.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return areas;
  }

  // The window with its frame, in desktop coordinates. SDL reports where the
  // inside is; a window manager places a new window by its frame, so the
  // frame's corner is what is kept (the inside's corner would wander down by
  // the title bar on every start).
  WindowRect FrameRect() const {
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    return {x - left, y - top, w + left + right, h + top + bottom};
  }

  // A window is placed before its frame is known: a remembered place that
  // the frame takes off the display, or a window centred without room for
  // its title bar, is centred again as a whole once the window manager has
  // framed it. On X11 that is a moment after the window opens, and the
  // events of the window until then may still carry the place asked for,
  // so each one looks again, for a short while, until the window is moved
  // or the reader takes it over. Without a window manager there is no frame.
  void SettleFrame() {
    if (!framing_) return;
    if (NowMs() > kFramingMs) {
      framing_ = false;
      return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0 ||
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
      return;
    }
    const std::vector<WindowRect> usable = UsableAreas();
    const WindowRect frame = FrameRect();
    if (placement_.display >= usable.size() || WhollyOnADisplay(frame, usable)) return;
    framing_ = false;
    const WindowPosition corner = CentredFrame(frame, usable[placement_.display]);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_SetWindowPosition(window_, x + corner.x - frame.x, y + corner.y - frame.y);
  }

  // The size hint is only advice: a window manager may still grant a
  // program's request (or its own) for less, and then the window grows back.
  void KeepReadable() {
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w < kSmallestWindow.w || h < kSmallestWindow.h) {
      SDL_SetWindowSize(window_, std::max(w, kSmallestWindow.w), std::max(h, kSmallestWindow.h));
    }
  }

  // Only a window in its ordinary state says where it should open again; a
  // full-screen one returns to the place it had before.
  void RememberWindowed() {
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0) return;
    const WindowRect frame = FrameRect();
    WindowSize size;
    SDL_GetWindowSize(window_, &size.w, &size.h);
    windowedPosition_ = WindowPosition{frame.x, frame.y};
    windowedSize_ = size;
  }

  void SaveWindow() noexcept {
    if (!settingsPath_ || window_ == nullptr) return;
    try {
      RememberWindowed();
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
      WriteWindowSettings(*settingsPath_,
                          SettingsToKeep(remembered_, placement_, {windowedPosition_, windowedSize_, full}));
    } catch (const std::exception& e) {
      Diagnose(std::string("the window's place cannot be kept: ") + e.what());
    }
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
  }

  // --- waiting and presenting

  // Sleeps until an event arrives, a frame falls due or the idle time is up.
  void WaitForEvents(Platform& pc) {
    const std::uint64_t now = NowMs();
    std::uint64_t until = now + kIdleWaitMs;
    if (dirty_) until = std::min(until, std::max(now, nextPresentMs_));
    if (pc.Mode() == VideoMode::kText) until = std::min(until, NextTextPhaseMs(now));
#ifdef __EMSCRIPTEN__
    // In a browser SDL's timed wait polls every millisecond, each poll a
    // round trip through the page; the page's own wait is one trip, which
    // input ends.
    // A tab may close while the program waits: what a close would keep (a
    // bookmark just set) is written before every wait, not at the end.
    KeepNow();
    if (until > now) web::SleepUntilInput(static_cast<std::uint32_t>(until - now));
#else
    if (titleUntilMs_) until = std::min(until, std::max(now, *titleUntilMs_));
    if (until > now) SDL_WaitEventTimeout(nullptr, static_cast<int>(until - now));
#endif
    quietPolls_ = 0;
  }

  static std::uint64_t NextTextPhaseMs(std::uint64_t now) {
    return std::min((now / kCursorHalfPeriodMs + 1) * kCursorHalfPeriodMs,
                    (now / kBlinkHalfPeriodMs + 1) * kBlinkHalfPeriodMs);
  }

  static TextPhase TextPhaseAt(std::uint64_t now) {
    return {(now / kBlinkHalfPeriodMs) % 2 == 0, (now / kCursorHalfPeriodMs) % 2 == 0};
  }

  static bool AnythingBlinks(const Platform& pc) {
    const auto cells = pc.TextCells();
    return std::any_of(cells.begin(), cells.end(), [](std::uint16_t cell) { return (cell & 0x8000) != 0; });
  }

  // A frame goes out only when something visible changed, and never more
  // often than the display refreshes.
  void PresentIfDue(Platform& pc) {
    if (pc.TakeChanged()) dirty_ = true;
    const std::uint64_t now = NowMs();
    const TextPhase phase = TextPhaseAt(now);
    if (pc.Mode() == VideoMode::kText && (phase.cursorVisible != shownPhase_.cursorVisible ||
                                          (phase.blinkVisible != shownPhase_.blinkVisible && AnythingBlinks(pc)))) {
      dirty_ = true;
    }
    if (!dirty_ || now < nextPresentMs_) return;
    dirty_ = false;
    shownPhase_ = phase;
    nextPresentMs_ = now + framePeriodMs_;
    Present(CaptureFrame(pc, phase));
  }

  void ReadRefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : kFallbackRefreshHz;
    framePeriodMs_ = static_cast<std::uint64_t>(std::max(1, 1000 / hz));
  }

  // Every mode fills the same 4:3 area of the window, drawn by the sharp
  // scaler. Only the window pixels over the part of the screen that changed
  // since the last frame are drawn and pushed to the window (a blinking
  // cursor is one cell); a new window size, screen size or palette draws it
  // all, and any event of the window pushes all that is drawn again.
  void Present(Frame frame) {
    const std::optional<WindowSize> output = OutputSize();
    if (!output) return;
    bool all = PrepareCanvas(output->w, output->h);
    const Colours colours = ColoursOf(frame);
    all = all || colours != shownColours_ || frame.width != shown_.width || frame.height != shown_.height;
    const WindowRect changed = all ? WindowRect{0, 0, frame.width, frame.height} : ChangedPart(shown_, frame);
    WindowRect pushed =
        scaler_.Draw(frame, InOutputOrder(colours), changed, AreaFor(scaleMode_, output->w, output->h),
                     {static_cast<std::uint32_t*>(canvas_->pixels), static_cast<std::size_t>(output->w * output->h)},
                     canvas_->pitch / 4);
    if (all || pushAll_) pushed = {0, 0, output->w, output->h};
    pushAll_ = false;
    shown_ = std::move(frame);
    shownColours_ = colours;
    if (pushed.w > 0 && pushed.h > 0) Push(pushed);
  }

#ifdef __EMSCRIPTEN__
  // The canvas's own pixels, which are more than the window's points on a
  // display with a pixel ratio above 1.
  std::optional<WindowSize> OutputSize() const { return web::CanvasPixels(); }
  static Colours InOutputOrder(const Colours& colours) { return web::InCanvasOrder(colours); }
  void Push(const WindowRect& rect) {
    web::ShowPixels(static_cast<const std::uint32_t*>(canvas_->pixels), canvas_->w, canvas_->h, rect);
  }
#else
  // What the window takes pixels in: its surface, as large as the drawable
  // (twice the window's points on a desktop scaled to 200 %).
  std::optional<WindowSize> OutputSize() const {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return std::nullopt;
    return WindowSize{surface->w, surface->h};
  }
  static const Colours& InOutputOrder(const Colours& colours) { return colours; }
  void Push(const WindowRect& pushed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    SDL_Rect rect{pushed.x, pushed.y, pushed.w, pushed.h};
    SDL_BlitSurface(canvas_, &rect, surface, &rect);
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
#endif

  // The window's pixels as the program draws them, black around the screen;
  // true when it was made anew (the window changed size).
  bool PrepareCanvas(int w, int h) {
    if (canvas_ != nullptr && canvas_->w == w && canvas_->h == h) return false;
    if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas_ == nullptr)
      throw ProgramExit{kExitNoWindow, std::string("cannot draw in the window: ") + SDL_GetError()};
    SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
    SDL_FillRect(canvas_, nullptr, 0xFF000000u);
    return true;
  }

  // The bounding box of the screen pixels that differ; empty when none do.
  static WindowRect ChangedPart(const Frame& before, const Frame& now) {
    int left = now.width, right = -1, top = now.height, bottom = -1;
    for (int y = 0; y < now.height; ++y) {
      const std::uint8_t* a = &before.pixels[static_cast<std::size_t>(y * now.width)];
      const std::uint8_t* b = &now.pixels[static_cast<std::size_t>(y * now.width)];
      if (std::memcmp(a, b, static_cast<std::size_t>(now.width)) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      int x = 0;
      while (a[x] == b[x]) ++x;
      left = std::min(left, x);
      x = now.width - 1;
      while (a[x] == b[x]) --x;
      right = std::max(right, x);
    }
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  ScaleMode scaleMode_;
  SDL_Window* window_ = nullptr;
  std::optional<std::filesystem::path> settingsPath_;
  WindowSettings remembered_;
  WindowPlacement placement_;
  bool framing_ = true;  // until the window stands whole where its frame puts it
  std::optional<WindowPosition> windowedPosition_;
  std::optional<WindowSize> windowedSize_;
  SDL_Surface* canvas_ = nullptr;
  SharpScaler scaler_;
  Frame shown_;
  Colours shownColours_{};
  bool pushAll_ = true;
  std::chrono::steady_clock::time_point start_;

  bool dirty_ = true;
  std::uint64_t nextPresentMs_ = 0;
  std::uint64_t framePeriodMs_ = 1000 / kFallbackRefreshHz;
  TextPhase shownPhase_;
  int quietPolls_ = 0;
  bool dropText_ = false;
  bool desktopCursorShown_ = true;
  MouseStatus reportedMouse_;
#ifdef __EMSCRIPTEN__
  bool copySourceSet_ = false;
  std::deque<web::PageEvent> pageEvents_;
  int tapClickIn_ = -1;  // polls until a tap's click; -1: no tap on its way
#else
  WheelNotches wheel_;
  std::optional<std::uint64_t> titleUntilMs_;  // when the title says "Velmorax" again
#endif
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const Settings& settings) { return std::make_unique<SdlBackend>(settings); }

}  // namespace vmx::platform
