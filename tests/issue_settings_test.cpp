// The manifest's settings as the build makes them when it runs: the banner's
// header and the tunes, each with the DEPFILE that names what it read.

#include "tools/builder/issue_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"

namespace vmx::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kSampleTunes = fs::path(VELMORAX_SOURCE_TREE) / "issue" / "tunes";

// The line of the header that gives the banner.
std::string BannerLine(const std::string& manifest) {
  const std::string header = BannerHeader(ParseManifestSettings(manifest, "m"), "m");
  const std::size_t start = header.find("kIssueBanner = ");
  return start == std::string::npos ? "" : header.substr(start, header.find('\n', start) - start);
}

// The banner is a C++ literal of its UTF-8 bytes, whatever they are: a quote
// or a backslash does not end it, and the digit after a letter's escape stays
// a digit.
TEST(IssueSettings, TheBannerIsALiteralOfItsBytes) {
  const struct {
    const char* manifest;
    const char* line;
  } cases[] = {
      {"@banner Kis Szám 1997/0\n", R"(kIssueBanner = "Kis Sz\303\241m 1997/0";)"},
      {"@banner \"idézet\" \\ vége\n", R"(kIssueBanner = "\"id\303\251zet\" \\ v\303\251ge";)"},
      {"@banner á1\n", R"(kIssueBanner = "\303\2411";)"},
      {"@banner első\n@banner második\n", R"(kIssueBanner = "m\303\241sodik";)"},
      {"A.TXT page a.txt\n", R"(kIssueBanner = "";)"},
  };
  for (const auto& c : cases) EXPECT_EQ(BannerLine(c.manifest), c.line) << c.manifest;
}

class SettingsCommand : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;

  void SetUp() override {
    fs::create_directories("issue/tunes");
    fs::copy_file(kSampleTunes / "vmx97_1.score", "issue/tunes/first.score");
  }

  int Run(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStderr();
    const int code = RunSettingsCommand(args);
    printed = ::testing::internal::GetCapturedStderr();
    return code;
  }

  int Tunes(const std::string& manifest) {
    std::ofstream("issue/manifest.txt") << manifest;
    return Run({"tunes", "--manifest", "issue/manifest.txt", "--folder", "out", "--list", "tunes.txt", "--depfile",
                "tunes.d"});
  }

  std::string printed;
};

std::string Absolute(const std::string& path) { return fs::absolute(path).lexically_normal().generic_string(); }

// Every tune the manifest names is made under its name, listed once, and the
// DEPFILE names the manifest and each score, so the step runs again when one
// of them changes.
TEST_F(SettingsCommand, TheTunesAreMadeUnderTheirNamesAndListed) {
  ASSERT_EQ(Tunes("@tune vmx97_1.mod tunes/first.score\n@tune other.mod tunes/first.score\n"
                  "@tune vmx97_1.mod tunes/first.score\n"),
            0)
      << printed;
  for (const char* name : {"out/vmx97_1.mod", "out/other.mod"}) {
    const std::vector<std::uint8_t> module = testing::ReadFile(name);
    ASSERT_GT(module.size(), 1084u) << name;
    EXPECT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), "M.K.") << name;
  }
  EXPECT_EQ(testing::ReadText("tunes.txt"), "vmx97_1.mod\nother.mod\n");
  const std::string rule = testing::ReadText("tunes.d");
  EXPECT_TRUE(rule.starts_with(Absolute("tunes.txt") + ":")) << rule;
  for (const char* read : {"issue/manifest.txt", "issue/tunes/first.score"}) {
    EXPECT_NE(rule.find(" " + Absolute(read)), std::string::npos) << read << " is not named in\n" << rule;
  }
}

// What stops the step is named, and nothing is listed.
TEST_F(SettingsCommand, ATuneThatCannotBeMadeStopsTheStep) {
  const struct {
    const char* manifest;
    const char* says;
  } cases[] = {
      {"@tune ../vmx97_1.mod tunes/first.score\n", "issue/manifest.txt:1: '../vmx97_1.mod' is not a file name"},
      {"@tune vmx97_1.mod tunes/none.score\n",
       "issue/manifest.txt:1: the score issue/tunes/none.score of vmx97_1.mod does not exist: correct its path, which "
       "starts from the manifest's folder, or write the score"},
      {"@tune vmx97_1.mod\n", "issue/manifest.txt:1: a tune is @tune NAME.mod SCORE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tunes(c.manifest), 1) << c.manifest;
    EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists("tunes.txt")) << c.manifest;
  }
  EXPECT_FALSE(fs::exists("vmx97_1.mod"));
}

// The banner's step writes the header and names the manifest as what it read.
TEST_F(SettingsCommand, TheBannerHeaderNamesItsManifest) {
  std::ofstream("issue/manifest.txt") << "@banner Próba\n";
  ASSERT_EQ(Run({"banner", "--manifest", "issue/manifest.txt", "--header", "banner.h", "--depfile", "banner.d"}), 0)
      << printed;
  EXPECT_NE(testing::ReadText("banner.h").find(R"(kIssueBanner = "Pr\303\263ba";)"), std::string::npos);
  EXPECT_EQ(testing::ReadText("banner.d"), Absolute("banner.h") + ": \\\n  " + Absolute("issue/manifest.txt") + "\n");
  EXPECT_EQ(Run({"banner", "--manifest", "issue/manifest.txt"}), 2);
}

}  // namespace
}  // namespace vmx::tools
