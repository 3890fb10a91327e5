#include "tools/site/site.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace vmx::site {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

std::uint8_t Stripes(int x, int y) { return static_cast<std::uint8_t>((x + y) % 16); }

// A menu with a link of every kind, a two-page article whose link runs over
// a line end, with three pictures in it and a link to a picture on its
// second page, the pictures, an attachment and the title picture, in
// archive order.
struct SiteFixture : ::testing::Test {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;
  std::vector<std::uint8_t> attachment = {'P', 'K', 3, 4, 0, 9};

  SiteFixture() {
    std::string lines;
    for (int i = 1; i <= 20; ++i) {
      lines += "sor " + std::to_string(i) +
               (i == 3    ? "∩\"kep.pcx\""
                : i == 18 ? " ∩'taj.pcx'A táj∩∩∩\"kep.pcx\""
                          : "") +
               "\n";
    }
    archive = testing::WriteArchive({
        testing::Page(archive::kMenuPage,
                      "Főmenü\n∩'a.txt'Cikk∩∩ ∩'a.txt:2'Tovább∩∩ ∩'search.txt'Keresés∩∩ "
                      "∩'nincs.txt'Nincs∩∩\n∩'kep.pcx'Kép <&>∩∩ ∩'csomag.zip'Csomag∩∩\n"),
        testing::Picture(archive::kBackground, testing::Image(640, 480, Stripes)),
        testing::Page("A.TXT", "Cikk címe\n∩1Piros ∩'fomenu.txt'vissza\na menübe∩∩ ∩\"kep.pcx\"után\n" + lines),
        testing::Picture("KEP.PCX", testing::Image(320, 200, Stripes)),
        testing::Raw("CSOMAG.ZIP", attachment),
        testing::Picture("TAJ.PCX", testing::Image(640, 480, Stripes)),
        testing::Picture(archive::kTitlePicture, testing::Image(640, 480, Stripes)),
    });
  }
  int Write() { return WriteSite("site", archive.directory, archive.baseOffset, archive.key); }
};

TEST_F(SiteFixture, PagesPicturesAndAttachmentsUnderTheirNames) {
  ASSERT_EQ(Write(), 0);
  for (const char* file : {"index.html", "a-1.html", "a-2.html", "kep.html", "kep.png", "inline-kep.png",
                           "screen-1.png", "velmorax.css", "velmorax.woff", "velmorax.js", "favicon.png"}) {
    EXPECT_TRUE(fs::exists(fs::path("site") / file)) << file;
  }
  EXPECT_FALSE(fs::exists("site/fomenu-1.html"));
  EXPECT_EQ(testing::ReadFile("site/CSOMAG.ZIP"), attachment);

  const std::string menu = ReadText("site/index.html");
  EXPECT_NE(menu.find("<html lang=\"hu\">"), std::string::npos);
  EXPECT_NE(menu.find("<title>Főmenü 001/001</title>"), std::string::npos);
  // Every kind of link, in the reader's numbering; the generated search page and a
  // name the directory lacks keep their text but lead nowhere.
  for (const char* link : {"<a href=\"a-1.html\" data-link=\"1\">", "<a href=\"a-2.html\" data-link=\"2\">",
                           "<span data-link=\"3\">", "<span data-link=\"4\">", "<a href=\"kep.html\" data-link=\"5\">",
                           "<a href=\"CSOMAG.ZIP\" data-link=\"6\">", "Kép &lt;&amp;&gt;"}) {
    EXPECT_NE(menu.find(link), std::string::npos) << link;
  }
  // The gallery picture takes the text of the link to it.
  EXPECT_NE(ReadText("site/kep.html").find("alt=\"Kép &lt;&amp;&gt;\""), std::string::npos);
}

TEST_F(SiteFixture, ALinkOverALineEndIsALinkOnBothLines) {
  ASSERT_EQ(Write(), 0);
  const std::string page = ReadText("site/a-1.html");
  EXPECT_NE(page.find("<div class=\"line r1\"><span class=\"c227\">Piros </span><a href=\"index.html\" "
                      "data-link=\"1\"><span class=\"c225\">vissza</span></a></div>"),
            std::string::npos);
  EXPECT_NE(page.find("<div class=\"line r2\"><a href=\"index.html\" data-link=\"1\"><span class=\"c225\">a "
                      "menübe</span></a><span class=\"c227\"> után</span></div>"),
            std::string::npos);
  // The picture stands where its code does: line 2, column 9.
  EXPECT_NE(page.find("alt=\"Cikk címe – 1. kép\" width=\"320\" height=\"200\" style=\"left:84px;top:132px\""),
            std::string::npos);
  // Page 2 goes on in the colour page 1 ended in.
  EXPECT_NE(ReadText("site/a-2.html").find("<div class=\"line r1\"><span class=\"c227\">sor 17</span>"),
            std::string::npos);
}

// The pictures in a text are named by its title and their place in it,
// counted over its pages; a picture's page by the text and the words of the
// link to it, and the picture leads back to the page the link is on.
TEST_F(SiteFixture, PicturesAreNamedByTheirTextAndLeadBack) {
  ASSERT_EQ(Write(), 0);
  struct Case {
    const char* file;
    const char* html;
  };
  for (const Case& c : {
           Case{"a-1.html", "alt=\"Cikk címe – 1. kép\" width=\"320\" height=\"200\" style=\"left:84px;top:132px\""},
           {"a-1.html", "alt=\"Cikk címe – 2. kép\" width=\"320\" height=\"200\" style=\"left:52px;top:180px\""},
           {"a-2.html", "alt=\"Cikk címe – 3. kép\" width=\"320\" height=\"200\" style=\"left:108px;top:132px\""},
           {"kep.html", "<title>Főmenü – Kép &lt;&amp;&gt;</title>"},
           {"kep.html", "<h1 class=\"hidden\">Főmenü – Kép &lt;&amp;&gt;</h1>"},
           {"kep.html", "<a class=\"back\" href=\"index.html\"><img src=\"kep.png\""},
           {"taj.html", "<title>Cikk címe – A táj</title>"},
           {"taj.html", "<a class=\"back\" href=\"a-2.html\"><img src=\"taj.png\" alt=\"A táj\""},
       }) {
    EXPECT_NE(ReadText(fs::path("site") / c.file).find(c.html), std::string::npos) << c.file << ": " << c.html;
  }
}

// Every page fits a phone's screen, links the icon and names its
// text in a heading; the pages of a text link their neighbours.
TEST_F(SiteFixture, EveryPageHasItsHeadingIconAndNeighbours) {
  ASSERT_EQ(Write(), 0);
  struct Case {
    const char* file;
    const char* heading;
    const char* prev;
    const char* next;
  };
  for (const Case& c : {Case{"index.html", "Főmenü", nullptr, nullptr},
                        {"a-1.html", "Cikk címe", nullptr, "a-2.html"},
                        {"a-2.html", "Cikk címe", "a-1.html", nullptr},
                        {"taj.html", "Cikk címe – A táj", nullptr, nullptr}}) {
    const std::string page = ReadText(fs::path("site") / c.file);
    EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos)
        << c.file;
    EXPECT_NE(page.find("<link rel=\"icon\" href=\"favicon.png\" type=\"image/png\">"), std::string::npos) << c.file;
    const std::size_t h1 = page.find('>', page.find("<h1"));
    ASSERT_NE(h1, std::string::npos) << c.file;
    const std::string heading = page.substr(h1 + 1, page.find("</h1>", h1) - h1 - 1);
    EXPECT_EQ(heading.substr(heading.find_first_not_of(' '), std::strlen(c.heading)), c.heading) << c.file;
    EXPECT_EQ(heading.find_last_not_of(' ') + 1 - heading.find_first_not_of(' '), std::strlen(c.heading)) << c.file;
    for (const auto& [rel, href] : {std::pair{"prev", c.prev}, std::pair{"next", c.next}}) {
      const std::string link = std::string("<link rel=\"") + rel + "\"";
      if (href)
        EXPECT_NE(page.find(link + " href=\"" + href + "\">"), std::string::npos) << c.file << " " << rel;
      else
        EXPECT_EQ(page.find(link), std::string::npos) << c.file << " " << rel;
    }
  }
  // The icon as the build makes the desktop icon: a PNG of 64 x 64.
  const std::vector<std::uint8_t> icon = testing::ReadFile("site/favicon.png");
  ASSERT_GE(icon.size(), 24u);
  EXPECT_EQ(std::string(icon.begin() + 12, icon.begin() + 16), "IHDR");
  EXPECT_EQ(std::vector<std::uint8_t>(icon.begin() + 16, icon.begin() + 24),
            (std::vector<std::uint8_t>{0, 0, 0, 64, 0, 0, 0, 64}));
}

// An archive cut short in the middle of the article: its pages hold what is
// there, what is past the end is left out, and one line says so for each.
TEST_F(SiteFixture, ADamagedArchiveGivesWhatCanBeReadAndExitCodeOne) {
  const auto& a = archive.directory[archive::FindEntry(archive.directory, Name12("A.TXT"))];
  fs::resize_file(driver::kArchiveFile, archive.baseOffset + a.offset + 40);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Write(), 1);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("A.TXT"), std::string::npos) << errors;
  EXPECT_NE(errors.find("KEP.PCX"), std::string::npos) << errors;
  EXPECT_NE(ReadText("site/a-1.html").find("vissza"), std::string::npos);
  EXPECT_FALSE(fs::exists("site/kep.html"));
  EXPECT_FALSE(fs::exists("site/CSOMAG.ZIP"));
  EXPECT_EQ(ReadText("site/index.html").find("href=\"kep.html\""), std::string::npos);
  // The title picture is gone too: no icon, and no page links one.
  EXPECT_FALSE(fs::exists("site/favicon.png"));
  EXPECT_EQ(ReadText("site/a-1.html").find("rel=\"icon\""), std::string::npos);

  fs::remove(driver::kArchiveFile);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Write(), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("VELMORAX.DAT"), std::string::npos);
}

}  // namespace
}  // namespace vmx::site
