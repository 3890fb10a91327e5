// Whole runs of the magazine on the sample issue, replayed from input
// scripts; the screens are compared with checked-in pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "archive/issue_directory.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "viewer/settings.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltIssue = VELMORAX_BUILT_ISSUE;
const fs::path kGolden = VELMORAX_GOLDEN;

class Reading : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
  int code = -1;

  void SetUp() override { VELMORAX_NEEDS_SAMPLE_ISSUE(); }

  void Play(const std::string& script, std::vector<std::string> arguments = {"nosound"}) {
    for (const char* file : {"VELMORAX.DAT"})
      fs::copy_file(kBuiltIssue / file, file, fs::copy_options::overwrite_existing);
    auto pc = testing::MakePc(script);
    const driver::ArchiveSettings archive{archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey};
    testing::CapturedStdout([&] { code = testing::RunToEnd(*pc, arguments, archive); });
  }
  fs::path Shot(const std::string& name) const { return folder.Path() / (name + ".png"); }
  void ExpectGolden(const std::string& name) { testing::ExpectGoldenPicture(kGolden / (name + ".png"), Shot(name)); }
};

TEST_F(Reading, FollowingALinkAndComingBackShowsTheSameScreen) {
  Play(
      "shot title\nkey Enter\nshot menu\n"
      "key Enter\nkey Down\nshot article\n"  // the editorial, its second link chosen
      "key Enter\nkey Backspace\nshot article_back\n"
      "key Esc\nkey n\nshot article_no\n"
      "key Esc\nkey i\n");
  EXPECT_EQ(code, 0);
  for (const char* name : {"title", "menu", "article"}) ExpectGolden(name);
  EXPECT_TRUE(testing::SamePicture(Shot("article_back"), Shot("article")));
  EXPECT_TRUE(testing::SamePicture(Shot("article_no"), Shot("article")));
}

TEST_F(Reading, AFullScreenPictureAndTheWayBack) {
  std::string script = "key Enter\n";
  for (int i = 0; i < 6; ++i) script += "key Down\n";
  script +=
      "key Enter\nkey Down\nshot graphics\nkey Enter\nshot picture\nkey Space\nshot graphics_back\nkey Esc\nkey i\n";
  Play(script);
  EXPECT_EQ(code, 0);
  // The same page again; the background drawn anew shows every button
  // released, and only the buttons whose look changes are drawn over it.
  for (const char* name : {"graphics", "picture", "graphics_back"}) ExpectGolden(name);
}

TEST_F(Reading, TheExitBoxAnswersWithTheHandOverYes) {
  Play("key Enter\nkey Esc\nmove 355 225\nshot exit_yes\nclick left\n");
  EXPECT_EQ(code, 0);
  ExpectGolden("exit_yes");
}

TEST_F(Reading, ASearchFromTheMainMenuAndAResultFollowed) {
  Play(
      "key Enter\nkey k\ntype plazma\nkey Enter\nkey Down\nshot search\n"
      "key Enter\nshot result\nkey Backspace\nshot search_back\nkey Esc\nkey i\n");
  EXPECT_EQ(code, 0);
  for (const char* name : {"search", "result"}) ExpectGolden(name);
  EXPECT_TRUE(testing::SamePicture(Shot("search_back"), Shot("search")));
}

TEST_F(Reading, ABookmarkOutlivesTheRun) {
  // The music article, its second page, into slot 3; then leave.
  std::string first = "key Enter\n";
  for (int i = 0; i < 9; ++i) first += "key Down\n";
  first += "key Enter\nkey PgDn\nkey Alt+3\nshot bookmarked\nkey Esc\nkey i\n";
  Play(first);
  ASSERT_EQ(code, 0);
  // The next run lists it on the bookmark page, and the digit leads there.
  Play("key Enter\nkey `\nshot bookmarks\nkey 3\nshot followed\nkey Esc\nkey i\n");
  EXPECT_EQ(code, 0);
  ExpectGolden("bookmarks");
  EXPECT_TRUE(testing::SamePicture(Shot("followed"), Shot("bookmarked")));
}

TEST_F(Reading, APageWithoutLinksKeepsTheLinkNumberItWasGiven) {
  // The help page has no links: its first page is entered with link 1, the
  // next page too, and the way back selects the last link, which is none.
  Play("key Space\nkey F1\nkey Alt+1\nkey PgDn\nkey Alt+2\nkey PgUp\nkey Alt+3\nkey Esc\nkey i\n");
  ASSERT_EQ(code, 0);
  const viewer::SettingsRecord settings = viewer::LoadSettings();
  struct Slot {
    std::size_t slot;
    std::uint16_t page;
    std::uint8_t link;
  };
  for (const Slot s : {Slot{1, 1, 1}, {2, 2, 1}, {3, 1, 0}}) {
    const viewer::BookmarkRecord b = settings.Bookmark(s.slot);
    EXPECT_EQ(b.name, archive::kHelpPage) << s.slot;
    EXPECT_EQ(b.page, s.page) << s.slot;
    EXPECT_EQ(b.link, s.link) << s.slot;
  }
}

TEST_F(Reading, KimentSavesEveryArticleWithItsPictures) {
  Play("", {"kiment"});
  EXPECT_EQ(code, 0);
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder.Path())) written.insert(entry.path().filename().string());
  const auto& d = archive::IssueDirectory();
  for (const auto& e : d.entries) {
    const std::string name(e.name.View());
    const bool article = name.ends_with(".TXT") && name != archive::kBookmarkPage;
    if (article) {
      EXPECT_TRUE(written.contains(name)) << name;
    }
  }
  EXPECT_FALSE(written.contains(archive::kBookmarkPage));
  for (const char* picture : {"LOGO.PCX", "FLOPPY.PCX", "PORTRE.PCX", "HANGKART.PCX", "CHIP.PCX", "SZAMGEP.PCX"}) {
    EXPECT_TRUE(written.contains(picture)) << picture;
  }
  // Full-screen pictures are linked, not placed, so they stay in the archive.
  EXPECT_FALSE(written.contains("GRAFIKA.PCX"));
}

}  // namespace
}  // namespace vmx
