// The graphics' speed: a full-screen 640 x 480 PCX decoded through the banked
// window beside SDL2_image's PCX loader on the same bytes, and the font:
// one glyph, and a whole page of 18 lines of 80 cells.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <array>

#include "graphics/font.h"
#include "graphics/pcx.h"
#include "tests/support/test_support.h"

namespace {

using namespace vmx;

// A picture with what the magazine's pictures have: flat areas that pack
// into runs, and busy ones that do not.
std::uint8_t Scene(int x, int y) {
  if (y < 160) return static_cast<std::uint8_t>(y / 10);                         // sky bands
  if ((x / 40 + y / 40) % 3 == 0) return static_cast<std::uint8_t>(40 + x % 7);  // patterned tiles
  return static_cast<std::uint8_t>((x * 31 + y * 17 + x * y) % 180);             // noise
}

struct BenchPictures {
  testing::ScratchFolder folder;
  std::vector<std::uint8_t> pcx;
  driver::ArchiveSettings archive;
  BenchPictures() {
    tools::StoredFile title = testing::Picture("TITLE.PCX", testing::Image(640, 480, Scene));
    pcx = title.bytes;
    archive = testing::WriteArchive({title});
  }
};

BenchPictures& Pictures() {
  static BenchPictures pictures;
  return pictures;
}

void FullScreenPcx(benchmark::State& state, testing::Mode mode) {
  testing::TestStore t = testing::OpenStore(Pictures().archive, mode);
  graphics::Graphics& g = t.magazine->g;
  graphics::SetGraphicsMode(g.screen);
  for (auto _ : state) {
    graphics::ShowFullScreenPicture(g, t.store(), Name12("TITLE.PCX"), false);
    benchmark::DoNotOptimize(t.pc->VideoMemory()[307199]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Pictures().pcx.size()));
  state.counters["pcx_bytes"] = static_cast<double>(Pictures().pcx.size());
}
BENCHMARK_CAPTURE(FullScreenPcx, xms, testing::Mode::kExtended)->Name("Pcx/xms")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullScreenPcx, small, testing::Mode::kSmall)->Name("Pcx/small")->Unit(benchmark::kMicrosecond);

void DrawPictureRows(benchmark::State& state) {
  testing::TestStore t = testing::OpenStore(Pictures().archive, testing::Mode::kExtended);
  graphics::Graphics& g = t.magazine->g;
  graphics::SetGraphicsMode(g.screen);
  for (auto _ : state) {
    graphics::DrawPicture(g, t.store(), Name12("TITLE.PCX"), 0, 0);
    benchmark::DoNotOptimize(t.pc->VideoMemory()[307198]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Pictures().pcx.size()));
}
BENCHMARK(DrawPictureRows)->Unit(benchmark::kMicrosecond);

// The peer: the same file's bytes decoded by SDL2_image into a surface.
void SdlImagePeer(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = Pictures().pcx;
  for (auto _ : state) {
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = IMG_Load_RW(in, 1);
    if (surface == nullptr || surface->w != 640 || surface->h != 480) {
      state.SkipWithError(IMG_GetError());
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(SdlImagePeer)->Unit(benchmark::kMicrosecond);

struct GlyphScreen {
  std::unique_ptr<platform::Platform> pc = testing::MakePc();
  graphics::Graphics g{*pc};
  GlyphScreen() { graphics::SetGraphicsMode(g.screen); }
};

// One cell; `x`, `y` choose the path: wholly in one bank, or the row walk
// with one row split at a bank boundary.
void Glyph(benchmark::State& state, std::uint16_t x, std::uint16_t y) {
  GlyphScreen s;
  std::uint8_t c = 0;
  for (auto _ : state) {
    graphics::DrawGlyph(s.g.screen, x, y, 224, 0, c++);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(Glyph, one_bank, 100, 150);
BENCHMARK_CAPTURE(Glyph, split_row, 251, 96);

// A page body as the viewer lays it out: 18 lines of 80 cells below the header.
void Page(benchmark::State& state) {
  GlyphScreen s;
  std::array<std::uint8_t, 80> line{};
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(" Velmorax-lap sora"[i % 18]);
  for (auto _ : state) {
    for (std::uint16_t row = 0; row < 18; ++row) {
      graphics::DrawText(s.g.screen, 13, static_cast<std::uint16_t>(101 + 16 * row), 224, 0, line);
    }
    benchmark::DoNotOptimize(s.pc->VideoMemory()[100 * 640 + 12]);
  }
  state.SetItemsProcessed(state.iterations() * 18 * 80);
}
BENCHMARK(Page)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
