/*
 * Turns any PNG into an indexed picture, either in the colours of an issue's background or with a
 * palette made from the picture itself. RunPictureCommand drives it: ReadAnyPng flattens the file
 * to RGB, ForInline or ForFullScreen picks the palette entries that may be used, and Indexed maps
 * the pixels through two NearestColour lookups, one of them kept for the last pixel of odd-width
 * rows. Failures travel as BuildError and become a message and an exit code in RunPictureCommand.
 */
#include "tools/builder/picture_convert.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "graphics/screen.h"
#include "platform/frame.h"
#include "tools/builder/build_error.h"
#include "tools/builder/issue_builder.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;

// The reader's text colours: a picture inside a page that used them would
// change with the page's links and colours.
constexpr int kFirstTextColour = 224;
constexpr int kLastTextColour = 230;

using Rgb = std::array<std::uint8_t, 3>;

// Packs a colour into 24 bits, so different colours never share a key: {1, 2, 3} gives 0x010203.
std::uint32_t Key(const Rgb& c) { return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]; }

Rgb PixelAt(const RgbPicture& p, std::size_t i) { return {p.rgb[i * 3], p.rgb[i * 3 + 1], p.rgb[i * 3 + 2]}; }

Rgb PaletteEntry(const IndexedImage& image, int index) {
  const auto at = static_cast<std::size_t>(index) * 3;
  return {image.palette[at], image.palette[at + 1], image.palette[at + 2]};
}

// The squared distance is enough, since only the order of distances matters. The bytes are
// promoted to int before subtracting, so differences may be negative, and the largest sum, 3 * 255
// * 255 = 195075, fits easily.
int Distance(const Rgb& a, const Rgb& b) {
  int d = 0;
  for (std::size_t k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
  return d;
}

// The nearest of `allowed` palette entries for each colour, looked up once per colour.
class NearestColour {
 public:
  // Keeps a reference to the palette, which must outlive this object, but owns its list of
  // indexes. That list must not be empty, because the lookup dereferences the smallest element
  // found in it.
  NearestColour(const IndexedImage& palette, std::vector<int> allowed)
      : palette_(palette), allowed_(std::move(allowed)) {}

  std::uint8_t operator()(const Rgb& colour) {
    // The 0 is only a placeholder: `fresh` says the colour was not known, and the entry is then
    // filled in through the iterator.
    const auto [at, fresh] = known_.try_emplace(Key(colour), 0);
    if (fresh) {
      // On equal distances min_element keeps the earlier index, so the order of `allowed` settles
      // ties and the result is repeatable.
      at->second = static_cast<std::uint8_t>(*std::min_element(allowed_.begin(), allowed_.end(), [&](int a, int b) {
        return Distance(PaletteEntry(palette_, a), colour) < Distance(PaletteEntry(palette_, b), colour);
      }));
    }
    return at->second;
  }

 private:
  const IndexedImage& palette_;
  std::vector<int> allowed_;
  std::unordered_map<std::uint32_t, std::uint8_t> known_;
};

// Each pixel its nearest colour; a row's last pixel of an odd-width picture
// takes from `rowEnd`, which lacks colour 0.
IndexedImage Indexed(const RgbPicture& picture, NearestColour& nearest, NearestColour& rowEnd) {
  IndexedImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels.resize(PixelOffset(0, picture.height, picture.width));
  const bool odd = picture.width % 2 == 1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t i = PixelOffset(x, y, picture.width);
      image.pixels[i] = (odd && x == picture.width - 1 ? rowEnd : nearest)(PixelAt(picture, i));
    }
  }
  return image;
}

// A box of the median cut: colours with how many pixels have each.
struct Box {
  std::vector<std::pair<Rgb, std::size_t>> colours;

  // Returns the channel with the largest spread and that spread. The box must hold a colour.
  // Starting from -1 lets a spread of 0 count, and a tie goes to the earlier channel.
  std::pair<int, int> WidestChannel() const {
    int best = 0, range = -1;
    for (int k = 0; k < 3; ++k) {
      const auto [lo, hi] = std::minmax_element(colours.begin(), colours.end(), [k](const auto& a, const auto& b) {
        return a.first[static_cast<std::size_t>(k)] < b.first[static_cast<std::size_t>(k)];
      });
      const int r = hi->first[static_cast<std::size_t>(k)] - lo->first[static_cast<std::size_t>(k)];
      if (r > range) best = k, range = r;
    }
    return {best, range};
  }

  Rgb Average() const {
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t pixels = 0;
    for (const auto& [c, n] : colours) {
      for (std::size_t k = 0; k < 3; ++k) sum[k] += std::uint64_t{c[k]} * n;
      pixels += n;
    }
    Rgb mean{};
    // Adding half the pixel count rounds to nearest instead of down: a sum of 5 over 2 pixels
    // gives (5 + 1) / 2 = 3.
    for (std::size_t k = 0; k < 3; ++k) mean[k] = static_cast<std::uint8_t>((sum[k] + pixels / 2) / pixels);
    return mean;
  }
};

// Splits the box with the widest spread at the median pixel of that channel
// until there are `count` boxes or no box holds two colours.
std::vector<Rgb> MedianCut(std::vector<std::pair<Rgb, std::size_t>> colours, std::size_t count) {
  std::vector<Box> boxes{{std::move(colours)}};
  while (boxes.size() < count) {
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      // A box of one colour ranks at -1, below any box of two different colours, whose spread is
      // at least 1. It is therefore picked only when nothing can be split, which ends the loop
      // below.
      return (a.colours.size() < 2 ? -1 : a.WidestChannel().second) <
             (b.colours.size() < 2 ? -1 : b.WidestChannel().second);
    });
    if (widest->colours.size() < 2) break;
    const auto k = static_cast<std::size_t>(widest->WidestChannel().first);
    auto& c = widest->colours;
    std::sort(c.begin(), c.end(), [k](const auto& a, const auto& b) { return a.first[k] < b.first[k]; });
    std::size_t total = 0, half = 0, split = 1;
    for (const auto& [colour, n] : c) total += n;
    // Finds the first cut with at least half the pixels below it. Counts 3, 3, 2 total 8: after
    // one colour 3 * 2 < 8, after two 6 * 2 >= 8, so the cut falls at 2.
    for (; split < c.size(); ++split) {
      half += c[split - 1].second;
      if (half * 2 >= total) break;
    }
    // When the last colour holds most of the pixels the loop runs off the end. With counts 1, 1, 6
    // split reaches 3 and is brought back to 2, so the upper box is never empty.
    split = std::min(split, c.size() - 1);
    Box upper{{c.begin() + static_cast<std::ptrdiff_t>(split), c.end()}};
    c.resize(split);
    // This comes last because growing the vector may move the boxes, leaving `widest` and `c`
    // dangling.
    boxes.push_back(std::move(upper));
  }
  std::vector<Rgb> palette;
  for (const Box& b : boxes) palette.push_back(b.Average());
  return palette;
}

void CheckSize(const std::string& what, std::uint64_t width, std::uint64_t height) {
  if (width > graphics::kScreenWidth || height > graphics::kScreenHeight) {
    throw BuildError(what + ": the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; a picture can be at most " + std::to_string(graphics::kScreenWidth) + " x " +
                     std::to_string(graphics::kScreenHeight));
  }
}

// The background of the issue whose manifest.txt lies in `folder` or a folder above it.
IndexedImage IssueBackground(fs::path folder) {
  // The path is made absolute first, since a relative one would run out of parents before reaching
  // the folders above it.
  for (folder = fs::absolute(folder); !folder.empty(); folder = folder.parent_path()) {
    const fs::path manifest = folder / "manifest.txt";
    if (fs::exists(manifest)) {
      std::ifstream in(manifest);
      std::ostringstream text;
      text << in.rdbuf();
      for (const ManifestEntry& e : ParseManifest(text.str(), manifest.string())) {
        // The nearest manifest decides: if it lacks this entry the search stops with an error and
        // does not go on to a folder above.
        if (e.name != "MENUKEP.PCX") continue;
        if (auto solid = SolidImage(e.source)) return *solid;
        return ReadIndexedPng((folder / e.source).string());
      }
      throw BuildError(manifest.string() + " has no MENUKEP.PCX: name the background with --palette");
    }
    // A root folder is its own parent, so without this test the climb would never end.
    if (folder == folder.parent_path()) break;
  }
  throw BuildError("no manifest.txt in the picture's folder or above it: name the background with --palette");
}

}  // namespace

RgbPicture ReadAnyPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw BuildError(path + ": not a readable PNG (" + image.message + ")");
  }
  if (image.width > graphics::kScreenWidth || image.height > graphics::kScreenHeight) {
    // libpng's state is released before CheckSize throws. CheckSize tests the same limits, so
    // control does not go on from here to the allocation below.
    png_image_free(&image);
    CheckSize(path, image.width, image.height);
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    throw BuildError(path + ": not a readable PNG (" + image.message + ")");
  }
  RgbPicture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.rgb.reserve(rgba.size() / 4 * 3);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    // Scales each channel by its alpha, rounding down: 200 at alpha 128 becomes 25600 / 255 = 100,
    // and alpha 255 leaves it unchanged.
    for (std::size_t k = 0; k < 3; ++k)
      picture.rgb.push_back(static_cast<std::uint8_t>(rgba[i + k] * rgba[i + 3] / 255));
  }
  return picture;
}

IndexedImage ForInline(const RgbPicture& picture, const IndexedImage& background) {
  std::vector<int> allowed;
  for (int i = 0; i < 256; ++i) {
    if (i < kFirstTextColour || i > kLastTextColour) allowed.push_back(i);
  }
  NearestColour nearest(background, allowed);
  // The list was filled in ascending order, so leaving out its first element removes exactly
  // colour 0.
  NearestColour rowEnd(background, {allowed.begin() + 1, allowed.end()});
  IndexedImage image = Indexed(picture, nearest, rowEnd);
  image.palette = background.palette;
  return image;
}

IndexedImage ForFullScreen(const RgbPicture& picture) {
  // An ordered map makes the colour order, and with it the palette, depend on the colours and not
  // on where they stand in the picture.
  std::map<std::uint32_t, std::pair<Rgb, std::size_t>> counted;
  for (std::size_t i = 0; i < picture.rgb.size() / 3; ++i) {
    const Rgb c = PixelAt(picture, i);
    ++counted.try_emplace(Key(c), c, 0).first->second.second;
  }
  std::vector<std::pair<Rgb, std::size_t>> colours;
  for (const auto& [key, colour] : counted) colours.push_back(colour);
  // An odd width gives up index 0, leaving 255 entries numbered from 1; an even width uses all
  // 256.
  const int first = picture.width % 2 == 1 ? 1 : 0;
  const std::size_t room = static_cast<std::size_t>(256 - first);
  std::vector<Rgb> chosen;
  if (colours.size() <= room) {
    for (const auto& [c, n] : colours) chosen.push_back(c);
  } else {
    chosen = MedianCut(std::move(colours), room);
  }
  IndexedImage palette;
  std::vector<int> allowed;
  // Only filled entries become allowed. The rest of the palette stays black but is never chosen,
  // so a picture with few colours maps each pixel to its exact colour.
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const int index = first + static_cast<int>(i);
    allowed.push_back(index);
    std::copy(chosen[i].begin(), chosen[i].end(), palette.palette.begin() + index * 3);
  }
  NearestColour nearest(palette, allowed);
  // Both lookups can share one list, because for an odd width it already starts at 1.
  NearestColour rowEnd(palette, allowed);
  IndexedImage image = Indexed(picture, nearest, rowEnd);
  image.palette = palette.palette;
  return image;
}

int RunPictureCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::string use, paletteFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--inline" || args[i] == "--full") {
      use = args[i];
    } else if (args[i] == "--palette" && i + 1 < args.size()) {
      paletteFile = args[++i];
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2 || use.empty() || (use == "--full" && !paletteFile.empty())) {
    std::cerr << "usage: velmorax-issue picture IN.png OUT.png --inline [--palette MENUKEP.png] | --full\n";
    return 2;
  }
  const std::string& out = files[1];
  try {
    std::error_code ignored;
    if (fs::exists(out, ignored)) {
      throw BuildError(out + " exists and is not overwritten: remove it first or name another picture file");
    }
    const RgbPicture picture = ReadAnyPng(files[0]);
    IndexedImage image;
    if (use == "--full") {
      image = ForFullScreen(picture);
      const bool screen =
          (picture.width == 640 && picture.height == 480) || (picture.width == 320 && picture.height == 200);
      if (!screen) {
        // Only a warning: the picture is still written at its own size.
        std::cerr << "velmorax-issue: warning: " << files[0] << " is " << picture.width << " x " << picture.height
                  << "; a full-screen picture is 640 x 480, or 320 x 200 for the low-resolution mode\n";
      }
    } else {
      const fs::path folder = fs::path(out).parent_path();
      // An output name without a folder has an empty parent path, so the search starts in the
      // current folder.
      image = ForInline(
          picture, paletteFile.empty() ? IssueBackground(folder.empty() ? "." : folder) : ReadIndexedPng(paletteFile));
    }
    platform::Frame frame{image.width, image.height, image.pixels, {}};
    for (std::size_t i = 0; i < 256; ++i) {
      frame.palette[i] = {image.palette[i * 3], image.palette[i * 3 + 1], image.palette[i * 3 + 2]};
    }
    if (!platform::WriteIndexedPng(out, frame)) throw BuildError("cannot write " + out);
    return 0;
  } catch (const BuildError& e) {
    std::cerr << "velmorax-issue: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vmx::tools
