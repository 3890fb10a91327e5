// `velmorax-issue new`: the issue it writes builds, checks clean and reads
// wherever it is written, and an editor's folder is never written over.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/golden.h"
#include "tests/support/test_support.h"
#include "tools/builder/build_command.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/issue_check.h"
#include "tools/builder/issue_settings.h"
#include "tools/builder/new_issue.h"
#include "tools/builder/preview.h"
#include "tools/builder/scratch_issue.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;

// Far from the source tree, under a folder that is not there yet: a path of
// the issue that reached outside its folder would find nothing here.
const fs::path kNew = "editor/issues/kis";
const fs::path kManifest = kNew / "manifest.txt";

int Build() {
  return RunBuildCommand({"--manifest", kManifest.string(), "--archive", "OUT.DAT", "--directory-source", "out.cpp",
                          "--rules", "general"});
}

TEST(NewIssue, BuildsChecksCleanAndReadsWhereverItIsWritten) {
  testing::ScratchFolder folder;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RunNewCommand({kNew.string()}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("velmorax-issue check "), std::string::npos);

  const ScratchIssue issue(kManifest);
  std::vector<std::string> findings;
  for (const Finding& f : CheckIssue(issue)) findings.push_back(Describe(f));
  EXPECT_EQ(findings, std::vector<std::string>{});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Build(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists("OUT.DAT"));
  // The icon's picture and both tunes' scores are the folder's own too.
  const auto scores = MakeTunes(issue.Settings(), kManifest, "tunes");
  EXPECT_EQ(scores.size(), 2u);
  for (const char* tune : {"tunes/vmx97_1.mod", "tunes/vmx97_2.mod"}) EXPECT_GT(fs::file_size(tune), 1084u) << tune;

  // The reader from its title to the menu's first link: the article as the
  // preview draws it from the same sources.
  testing::WriteFile(driver::kArchiveFile, ScrambledArchive(issue.Built(), 0, testing::kTestKey));
  platform::Settings noMouse;
  noMouse.mousePresent = false;
  auto pc = testing::MakePc("key Enter\nkey Enter\nshot first\n", noMouse);
  const driver::ArchiveSettings archive{issue.Directory(), 0, testing::kTestKey};
  testing::CapturedStdout([&] { EXPECT_EQ(testing::RunToEnd(*pc, {"nosound"}, archive), 250); });
  DrawPreview(issue, "ELSO.TXT", 1, "first-preview.png");
  EXPECT_TRUE(testing::SamePicture("first.png", "first-preview.png"));
}

TEST(NewIssue, AnExistingFolderOrFileIsRefusedAndKeepsWhatItHolds) {
  testing::ScratchFolder folder;
  fs::create_directories("mine");
  std::ofstream("mine/manifest.txt") << "FOMENU.TXT page menu.txt\n";
  std::ofstream("notes.txt") << "jegyzet\n";
  for (const char* taken : {"mine", "notes.txt"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunNewCommand({taken}), 1) << taken;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("velmorax-issue: ") + taken +
                  " already exists; new writes a folder of its own, so name one that is not there yet\n");
  }
  EXPECT_EQ(testing::ReadText("mine/manifest.txt"), "FOMENU.TXT page menu.txt\n");
  EXPECT_EQ(testing::ReadText("notes.txt"), "jegyzet\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("mine"), fs::directory_iterator()), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunNewCommand({}), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "velmorax-issue: new DIR: a folder that does not exist yet\n");
}

}  // namespace
}  // namespace vmx::tools
