/*
 * Tests for two converters that feed an issue: one turns Markdown or plain text into a page's
 * source, the other turns a PNG into an indexed picture. The page tests first call the importer on
 * strings and compare its source and warnings exactly, then run the import command on disk and
 * pass the result through the issue check. The picture tests write their own PNGs with libpng, run
 * the picture command on them and read the results back to compare palette indexes and colours.
 * Tests that touch the disk work in a scratch folder and use relative paths, so the folder has to
 * exist before the first file is written.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/frame.h"
#include "tests/support/test_support.h"
#include "tools/builder/import_page.h"
#include "tools/builder/issue_check.h"
#include "tools/builder/picture_convert.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;
using testing::Repeat;

// The page's body: the source after its title line.
std::string Body(const ImportedPage& page) { return page.source.substr(page.source.find('\n') + 1); }

// Line lengths count visible cells, not markup. In the list case the second item's first line is
// 11 cells of indent, dash and "second ", then thirteen words: 11 + 12 * 5 + 4 = 75. One more word
// would need 80, so it moves to the next line, which is indented four cells to stand under the
// item's text.
TEST(Import, MarkdownBecomesThePagesMarkupWrappedAt79Cells) {
  struct Case {
    std::string markdown;
    std::string body;
  };
  // Twenty words, 99 characters in all: too long for one line, so sixteen fill the first and four
  // are left for the second.
  const std::string words = Repeat("abcd ", 19) + "abcd";
  const Case cases[] = {
      {"*em* **strong** plain", "∩2em∩1 strong∩0 plain\n"},
      {"[the menu](fomenu.txt), [page 2](elso.txt:2)", "∩'FOMENU.TXT'the menu∩∩, ∩'ELSO.TXT:2'page 2∩∩\n"},
      // 16 words fill 79 cells; a colour and a link are closed at each line's end and opened again.
      {words, Repeat("abcd ", 15) + "abcd\n" + Repeat("abcd ", 3) + "abcd\n"},
      {"*" + words + "*", "∩2" + Repeat("abcd ", 15) + "abcd∩0\n∩2" + Repeat("abcd ", 3) + "abcd∩0\n"},
      {"[" + words + "](A.TXT)",
       "∩'A.TXT'" + Repeat("abcd ", 15) + "abcd∩∩\n∩'A.TXT'" + Repeat("abcd ", 3) + "abcd∩∩\n"},
      {Repeat("x", 85), Repeat("x", 79) + "\nxxxxxx\n"},
      {"one\ntwo\n\n\n## Sub ##\nthree\n\n\n", "one two\n\n∩4Sub∩0\nthree\n"},
      {"- first\n- second " + words + "\n  more\n1. numbered", "  - first\n  - second " + Repeat("abcd ", 12) +
                                                                   "abcd\n    " + Repeat("abcd ", 6) +
                                                                   "abcd more\n  1. numbered\n"},
      // A heading does not stay alone at a page's foot: 16 items, the gap, then page 2.
      {Repeat("- i\n", 16) + "\n## H\nend", Repeat("  - i\n", 16) + "\n\n∩4H∩0\nend\n"},
      {"a\\*b snake_case_name", "a*b snake_case_name\n"},
  };
  for (const Case& c : cases) {
    // The heading put in front becomes the title line, so the last argument, the fallback title,
    // stays unused here and each case describes the body alone.
    const ImportedPage page = ImportPage("# Title\n\n" + c.markdown, "in.md", ImportFormat::kMarkdown, "in");
    EXPECT_EQ(page.source.substr(0, 6), "Title\n") << c.markdown;
    EXPECT_EQ(Body(page), c.body) << c.markdown;
    // Nothing in these cases loses content, so a conversion that starts to warn fails here even
    // when its body is still right.
    EXPECT_EQ(page.warnings, std::vector<std::string>{}) << c.markdown;
  }
}

// The positions in the warnings are line and column, with columns counted in characters rather
// than bytes. In the first case the byte-order mark is column 1, the opening quote 2, the five
// letters 3 to 7 and the closing quote 8, although several of them take two or three bytes. The o
// followed by a combining double acute is joined into ő without a warning, since nothing is lost.
TEST(Import, CharactersAreMappedAndWhatAPageCannotHoldKeepsItsWords) {
  struct Case {
    std::string text;
    std::string body;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF“Idéző” – és… o\xCC\x8B",
       "\"Idéző\" - és... ő\n",
       {"in.md:1:1: warning: the file starts with a byte-order mark; it is dropped",
        "in.md:1:2: warning: “ (U+201C) is not in the magazine's code page; it is written as \"",
        "in.md:1:8: warning: ” (U+201D) is not in the magazine's code page; it is written as \"",
        "in.md:1:10: warning: – (U+2013) is not in the magazine's code page; it is written as -",
        "in.md:1:14: warning: … (U+2026) is not in the magazine's code page; it is written as ..."}},
      {"x ∩1 €",
       "x ?1 EUR\n",
       {"in.md:1:3: warning: ∩ is the page's escape character and cannot be shown; it is written as ?",
        "in.md:1:6: warning: € (U+20AC) is not in the magazine's code page; it is written as EUR"}},
      {"see [the site](https://example.com) and ![a map](map.png), `code`",
       "see the site and a map, code\n",
       {"in.md:1:5: warning: a link to https://example.com, which is not one of the issue's entries: only its words "
        "are kept; link an 8.3 name such as ELSO.TXT",
        "in.md:1:41: warning: a picture (map.png): only its words are kept; make it with `velmorax-issue picture` and "
        "place it with ∩\"NAME.PCX\"",
        "in.md:1:60: warning: code in a line: a page has no such type; its text is kept as it stands"}},
      {"| a | b |\n|---|---|\n| c | d |\n\n```\n  x  = 1\n```",
       "a  b\nc  d\n\n  x  = 1\n",
       {"in.md:1:1: warning: a table: a page has none; its cells are kept as lines of text",
        "in.md:5:1: warning: a block of code: a page has none; its lines are kept as they stand"}},
  };
  for (const Case& c : cases) {
    // None of these texts has a heading, so the title line is the fallback name given as the last
    // argument.
    const ImportedPage page = ImportPage(c.text, "in.md", ImportFormat::kMarkdown, "in");
    EXPECT_EQ(page.source, "in\n" + c.body) << c.text;
    // The whole list is compared, so the order of the warnings counts as well as their words, and
    // an extra one fails the case.
    EXPECT_EQ(page.warnings, c.warnings) << c.text;
  }
  // Plain text is words only; its title is the file's name.
  EXPECT_EQ(ImportPage("# not *a* heading\n", "in.txt", ImportFormat::kPlainText, "naplo").source,
            "naplo\n# not *a* heading\n");
}

// An issue on disk whose article A.TXT is the imported page.
TEST(Import, AnImportedArticleChecksCleanInAnIssue) {
  // The scratch folder becomes the current folder, which is why the paths below can be relative.
  testing::ScratchFolder folder;
  fs::create_directories("issue");
  // The stream is a temporary: it is closed at the end of the statement, so the text is on disk
  // before the import command reads it. The other files written this way rely on the same thing.
  std::ofstream("issue/cikk.md") << "# A cikk címe\n\n"
                                 << "Az első bekezdés " << Repeat("hosszú szavakkal, ", 8) << "*kiemelve*.\n\n"
                                 << "A második **erősebben**, és " << Repeat("még több szóval ", 6)
                                 << "vissza [a menübe](fomenu.txt).\n\n"
                                 << "## Alcím\n\nA harmadik bekezdés – utolsó…\n";
  ASSERT_EQ(RunImportCommand({"issue/cikk.md", "issue/a.txt"}), 0);
  std::ofstream("issue/menu.txt") << "Menü\n∩'A.TXT'Cikk∩∩\n";
  platform::Frame icon{8, 8, std::vector<std::uint8_t>(64, 1), {}};
  ASSERT_TRUE(platform::WriteIndexedPng("issue/icon.png", icon));
  // The manifest ties entry names to source files. The article's link to fomenu.txt is resolved
  // through the name FOMENU.TXT given here, not through the file name menu.txt, and A.TXT is the
  // page the import has just written.
  std::ofstream("issue/manifest.txt") << "@icon icon.png\nFOMENU.TXT page menu.txt\nA.TXT page a.txt\n"
                                         "MENUKEP.PCX picture solid:640x480:0\n";
  // The issue has no tunes, which the check may mention; of the page it says nothing.
  const std::vector<Finding> findings = CheckIssue(ScratchIssue("issue/manifest.txt"));
  EXPECT_FALSE(HasErrors(findings));
  // Findings of any severity count against the imported page, while those about other parts of the
  // issue are let through unless they are errors.
  for (const Finding& f : findings) EXPECT_FALSE(f.where.starts_with("issue/a.txt")) << Describe(f);
  const std::string page = testing::ReadText("issue/a.txt");
  EXPECT_TRUE(page.starts_with("A cikk címe\n")) << page;
  EXPECT_NE(page.find("∩'FOMENU.TXT'a menübe∩∩"), std::string::npos) << page;
  // A second import would overwrite the page: it is refused, and the page kept.
  EXPECT_EQ(RunImportCommand({"issue/cikk.md", "issue/a.txt"}), 1);
  EXPECT_EQ(testing::ReadText("issue/a.txt"), page);
}

// A PNG of any colour type, written with libpng's own converter.
void WritePng(const std::string& path, int width, int height, png_uint_32 format,
              const std::function<std::vector<std::uint8_t>(int, int)>& pixel) {
  // libpng's simplified interface needs the structure zeroed, its opaque pointer included, and the
  // version set before the write call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  std::vector<std::uint8_t> bytes;
  // Rows go top to bottom with no padding between them. The callback has to return as many bytes
  // as the format has channels: one for grey, three for RGB, four for RGBA.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (std::uint8_t b : pixel(x, y)) bytes.push_back(b);
    }
  }
  // A row stride of 0 tells libpng that the rows are packed, as built above. A failed assertion
  // leaves only this helper; the calling test carries on.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) << image.message;
}

// The palette read back is one flat run of three bytes a colour, so index 5 is bytes 15, 16 and
// 17.
std::array<std::uint8_t, 3> PaletteAt(const IndexedImage& image, std::uint8_t index) {
  return {image.palette[index * 3u], image.palette[index * 3u + 1], image.palette[index * 3u + 2]};
}

TEST(Picture, AnyPngBecomesThePictureTheIssueTakes) {
  testing::ScratchFolder folder;
  // The background: its text colours hold exactly the picture's red and
  // green, and colour 0 is the nearest to its blue; a near red and green elsewhere.
  platform::Frame background{8, 8, std::vector<std::uint8_t>(64, 0), {}};
  background.palette[0] = {0, 0, 250};
  background.palette[5] = {0, 0, 200};
  background.palette[10] = {240, 0, 0};
  background.palette[11] = {0, 240, 0};
  background.palette[225] = {255, 0, 0};
  background.palette[229] = {0, 255, 0};
  ASSERT_TRUE(platform::WriteIndexedPng("menukep.png", background));
  // With a width of 9 the last column is x = 8, and 8 % 3 = 2 makes it blue. That puts the colour
  // whose nearest match is index 0 exactly where an odd width forbids that index.
  auto stripes = [](int x, int) -> std::array<int, 3> {
    return x % 3 == 0 ? std::array{255, 0, 0} : x % 3 == 1 ? std::array{0, 255, 0} : std::array{0, 0, 255};
  };
  struct Case {
    std::string name;
    png_uint_32 format;
    int width;
    std::function<std::vector<std::uint8_t>(int, int)> pixel;
  };
  const Case cases[] = {
      {"rgb", PNG_FORMAT_RGB, 9,
       [&](int x, int y) {
         const auto c = stripes(x, y);
         return std::vector<std::uint8_t>(c.begin(), c.end());
       }},
      {"rgba", PNG_FORMAT_RGBA, 9,
       [&](int x, int y) {
         const auto c = stripes(x, y);
         return std::vector<std::uint8_t>{std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255};
       }},
      {"grey", PNG_FORMAT_GRAY, 8, [](int x, int) { return std::vector<std::uint8_t>{std::uint8_t(x * 30)}; }},
  };
  for (const Case& c : cases) {
    WritePng(c.name + ".png", c.width, 4, c.format, c.pixel);
    ASSERT_EQ(RunPictureCommand({c.name + ".png", c.name + "-inline.png", "--inline", "--palette", "menukep.png"}), 0);
    const IndexedImage inline_ = ReadIndexedPng(c.name + "-inline.png");
    // An inline picture borrows the background's palette whole; only its pixels are chosen, so the
    // two palettes must be identical.
    EXPECT_EQ(inline_.palette, ReadIndexedPng("menukep.png").palette) << c.name;
    for (int y = 0; y < inline_.height; ++y) {
      for (int x = 0; x < inline_.width; ++x) {
        const std::uint8_t p = inline_.pixels[PixelOffset(x, y, inline_.width)];
        // Indexes 224 to 230 are the text colours and stay unused even where they match exactly,
        // as 225 does for pure red.
        EXPECT_TRUE(p < 224 || p > 230) << c.name << " " << x << "," << y;
        if (x == inline_.width - 1 && inline_.width % 2 == 1) {
          EXPECT_NE(p, 0) << c.name << " row " << y;
        }
      }
    }
    ASSERT_EQ(RunPictureCommand({c.name + ".png", c.name + "-full.png", "--full"}), 0);
    // So few colours are kept exactly, each in a palette of its own.
    const IndexedImage full = ReadIndexedPng(c.name + "-full.png");
    // The source is read as three bytes a pixel whatever its colour type, so one comparison serves
    // the grey, RGB and RGBA cases.
    const RgbPicture source = ReadAnyPng(c.name + ".png");
    for (std::size_t i = 0; i < full.pixels.size(); ++i) {
      const auto want = std::array{source.rgb[i * 3], source.rgb[i * 3 + 1], source.rgb[i * 3 + 2]};
      EXPECT_EQ(PaletteAt(full, full.pixels[i]), want) << c.name << " pixel " << i;
      // Unlike the inline check, which bars index 0 only in the last column of an odd width, this
      // one bars it from every pixel.
      if (full.width % 2 == 1) {
        EXPECT_NE(full.pixels[i], 0) << c.name << " pixel " << i;
      }
    }
  }
  // The stripes' pure colours take the background's near ones, never its text colours.
  const IndexedImage rgb = ReadIndexedPng("rgb-inline.png");
  // The first nine pixels are the top row. Blue takes index 0, five steps away, in the third and
  // sixth columns, but index 5, 55 steps away, in the last.
  EXPECT_EQ(std::vector<std::uint8_t>(rgb.pixels.begin(), rgb.pixels.begin() + 9),
            (std::vector<std::uint8_t>{10, 11, 0, 10, 11, 0, 10, 11, 5}));

  // A photograph of more than 256 colours gets 256 near ones.
  WritePng("photo.png", 640, 480, PNG_FORMAT_RGB, [](int x, int y) {
    // Red and green each run from 0 to 255 across the full width and height, and blue wraps along
    // the diagonals, which gives far more colours than a palette holds.
    return std::vector<std::uint8_t>{std::uint8_t(x * 255 / 639), std::uint8_t(y * 255 / 479),
                                     std::uint8_t((x + y) % 256)};
  });
  ASSERT_EQ(RunPictureCommand({"photo.png", "photo-full.png", "--full"}), 0);
  const IndexedImage photo = ReadIndexedPng("photo-full.png");
  const RgbPicture source = ReadAnyPng("photo.png");
  std::set<std::uint8_t> used(photo.pixels.begin(), photo.pixels.end());
  // A result that leaned on a few palette entries could still look roughly right, so the number of
  // indexes in use is checked apart from the error.
  EXPECT_GT(used.size(), 200u);
  double error = 0;
  for (std::size_t i = 0; i < photo.pixels.size(); ++i) {
    const auto got = PaletteAt(photo, photo.pixels[i]);
    for (std::size_t k = 0; k < 3; ++k) error += std::abs(int{got[k]} - int{source.rgb[i * 3 + k]});
  }
  // This is the mean difference per channel over 640 * 480 * 3 = 921600 samples, so single pixels
  // may be further off than 12.
  EXPECT_LT(error / static_cast<double>(photo.pixels.size() * 3), 12.0);
}

TEST(Picture, MistakesAreNamedAndNothingIsOverwritten) {
  testing::ScratchFolder folder;
  // At 641 pixels this is one wider than the limit, while b.png is small enough that its cases
  // fail for other reasons.
  WritePng("a.png", 641, 2, PNG_FORMAT_GRAY, [](int, int) { return std::vector<std::uint8_t>{0}; });
  WritePng("b.png", 4, 2, PNG_FORMAT_GRAY, [](int, int) { return std::vector<std::uint8_t>{0}; });
  // The content is plain text, so any write to this file would show in the comparison at the end.
  std::ofstream("kept.png") << "mine";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // A command line that lacks its mode gives 2 and the usage text; a request that is well formed
  // but cannot be carried out gives 1.
  const Case cases[] = {
      {{"a.png", "out.png", "--full"},
       1,
       "velmorax-issue: a.png: the picture is 641 x 2 pixels; a picture can be at most 640 x 480\n"},
      {{"b.png", "kept.png", "--full"},
       1,
       "velmorax-issue: kept.png exists and is not overwritten: remove it first or name another picture file\n"},
      {{"b.png", "out.png", "--inline"},
       1,
       "velmorax-issue: no manifest.txt in the picture's folder or above it: name the background with --palette\n"},
      {{"b.png", "out.png"},
       2,
       "usage: velmorax-issue picture IN.png OUT.png --inline [--palette MENUKEP.png] | --full\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunPictureCommand(c.args), c.code) << c.args[1];
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Only the end of the output is compared, so text printed before the message does not fail a
    // case.
    EXPECT_TRUE(said.ends_with(c.message)) << said;
  }
  EXPECT_EQ(testing::ReadText("kept.png"), "mine");
  // Three of the cases name out.png as their output, and none of them may leave even a partial
  // file behind.
  EXPECT_FALSE(fs::exists("out.png"));
}

}  // namespace
}  // namespace vmx::tools
