#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/code_page.h"
#include "common/program_exit.h"
#include "platform/frame.h"
#include "platform/sdl/sdl_keys.h"

namespace vmx::platform {
namespace {

constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
// A text cursor and blinking characters change phase this often.
constexpr std::uint64_t kBlinkHalfPeriodMs = 267;

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const Settings& settings) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      throw ProgramExit{1, std::string("cannot open a window: ") + SDL_GetError()};
    }
    int scale = settings.scale;
    if (scale == 0) {
      SDL_Rect usable{0, 0, 1280, 960};
      SDL_GetDisplayUsableBounds(0, &usable);
      scale = std::max(1, std::min((usable.w - 32) / kLogicalWidth, (usable.h - 64) / kLogicalHeight));
    }
    window_ = SDL_CreateWindow("Velmorax", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kLogicalWidth * scale,
                               kLogicalHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) throw ProgramExit{1, std::string("cannot open a window: ") + SDL_GetError()};
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) throw ProgramExit{1, std::string("cannot draw in the window: ") + SDL_GetError()};
    SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    start_ = std::chrono::steady_clock::now();
  }

  ~SdlBackend() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Poll(Platform& pc, bool found) override {
    PumpEvents(pc);
    PresentIfDue(pc);
    // An idle magazine polls in a loop; sleeping here keeps it cheap.
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  void Delay(Platform& pc, std::uint32_t ms) override {
    const std::uint64_t until = NowMs() + ms;
    PresentIfDue(pc);
    while (NowMs() < until) {
      SDL_PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(until - NowMs(), 5)));
    }
  }

  std::uint64_t NowMs() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  void PumpEvents(Platform& pc) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          pc.RequestClose();
          break;
        case SDL_KEYDOWN:
          if (auto key = BiosKeyFor(e.key.keysym)) pc.PressKey(*key);
          break;
        case SDL_TEXTINPUT:
          TypeText(pc, e.text.text);
          break;
        case SDL_MOUSEMOTION:
          MoveTo(pc, e.motion.x, e.motion.y);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          MoveTo(pc, e.button.x, e.button.y);
          SetButton(pc, e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
          break;
        case SDL_WINDOWEVENT:
          forcePresent_ = true;
          break;
        default:
          break;
      }
    }
  }

  static void TypeText(Platform& pc, const char* utf8) {
    const std::string_view text(utf8);
    for (std::size_t i = 0; i < text.size();) {
      if (auto byte = CodePageByte(DecodeUtf8(text, i)); byte && *byte >= 32) pc.PressKey(CharacterKey(*byte));
    }
  }

  static void MoveTo(Platform& pc, int x, int y) {
    // Logical coordinates are the 640 x 480 of the graphics screen in every mode.
    pc.MoveMouseTo(std::clamp(x, 0, kLogicalWidth - 1), std::clamp(y, 0, kLogicalHeight - 1));
  }

  static void SetButton(Platform& pc, Uint8 button, bool down) {
    const std::uint16_t mask = button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : 0;
    const std::uint16_t now = pc.MousePosition().buttons;
    pc.SetMouseButtons(static_cast<std::uint16_t>(down ? now | mask : now & ~mask));
  }

  void PresentIfDue(Platform& pc) {
    const std::uint64_t now = NowMs();
    const bool textPhaseChanged = pc.Mode() == VideoMode::kText && now / kBlinkHalfPeriodMs != lastPhase_;
    if (!pc.TakeChanged() && !textPhaseChanged && !forcePresent_) return;
    forcePresent_ = false;
    lastPhase_ = now / kBlinkHalfPeriodMs;
    const bool on = lastPhase_ % 2 == 0;
    Present(CaptureFrame(pc, {on, on}));
  }

  void Present(const Frame& frame) {
    if (texture_ == nullptr || textureWidth_ != frame.width || textureHeight_ != frame.height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                   frame.height);
      textureWidth_ = frame.width;
      textureHeight_ = frame.height;
      rgb_.resize(static_cast<std::size_t>(frame.width * frame.height));
    }
    std::array<Uint32, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
      const auto& c = frame.palette[i];
      colours[i] = 0xFF000000u | (Uint32{c[0]} << 16) | (Uint32{c[1]} << 8) | c[2];
    }
    std::transform(frame.pixels.begin(), frame.pixels.end(), rgb_.begin(), [&](std::uint8_t p) { return colours[p]; });
    SDL_UpdateTexture(texture_, nullptr, rgb_.data(), frame.width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Every mode fills the same 4:3 area; 320 x 200 and the text screen are stretched to it.
    SDL_Rect area{0, 0, kLogicalWidth, kLogicalHeight};
    SDL_RenderCopy(renderer_, texture_, nullptr, &area);
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<Uint32> rgb_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t lastPhase_ = 0;
  bool forcePresent_ = true;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const Settings& settings) { return std::make_unique<SdlBackend>(settings); }

}  // namespace vmx::platform
