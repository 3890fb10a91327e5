/*
 * Compares a run's picture or text with a reference file and records a failure in the running
 * test. Both Expect functions work out whether the two match, then hand Judge the verdict and a
 * callback that can write the result anywhere. Judge alone picks the place: the reference itself
 * when there is none, the file beside it on a mismatch.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/test_support.h"

namespace vmx::testing {
namespace fs = std::filesystem;

namespace {

// The comparison's verdict, with the reference written or the actual kept.
bool Judge(const fs::path& reference, bool same, const std::function<void(const fs::path&)>& write) {
  const fs::path actual = ActualBeside(reference);
  if (!fs::exists(reference)) {
    fs::create_directories(reference.parent_path());
    write(reference);
    ADD_FAILURE() << "no reference; written to " << reference << ": look at it, then check it in";
    return false;
  }
  if (same) {
    // Taking the error code keeps a failed removal from throwing and spoiling a match.
    std::error_code ignored;
    fs::remove(actual, ignored);
    return true;
  }
  write(actual);
  ADD_FAILURE() << reference << " differs from this run's result, kept as " << actual;
  return false;
}

}  // namespace

bool SamePicture(const fs::path& a, const fs::path& b) {
  const std::optional<platform::Frame> first = ReadPng(a);
  const std::optional<platform::Frame> second = ReadPng(b);
  // A file that cannot be read counts as a difference, even when neither can.
  return first && second && first->width == second->width && first->height == second->height &&
         first->pixels == second->pixels && first->palette == second->palette;
}

fs::path ActualBeside(const fs::path& reference) {
  // "shots/menu.png" becomes "shots/menu-ACTUAL.png".
  return reference.parent_path() / (reference.stem().string() + "-ACTUAL" + reference.extension().string());
}

bool ExpectGoldenPicture(const fs::path& reference, const fs::path& actual) {
  const bool same = fs::exists(reference) && SamePicture(reference, actual);
  return Judge(reference, same,
               [&](const fs::path& to) { fs::copy_file(actual, to, fs::copy_options::overwrite_existing); });
}

bool ExpectGoldenText(const fs::path& reference, const std::string& actual) {
  const bool same = fs::exists(reference) && ReadText(reference) == actual;
  return Judge(reference, same, [&](const fs::path& to) { WriteText(to, actual); });
}

}  // namespace vmx::testing
