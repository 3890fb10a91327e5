#pragma once
// Screens and text dumps against their checked-in references. A missing
// reference is written from the run, and the test fails until a person has
// looked at it and checked it in. On a mismatch the run's own result is kept
// beside the reference as NAME-ACTUAL.png or NAME-ACTUAL.txt, so a failure
// leaves something to look at; a later match removes it again.

#include <filesystem>
#include <string>

namespace vmx::testing {

// Two indexed PNG files with the same size, pixels and palette.
bool SamePicture(const std::filesystem::path& a, const std::filesystem::path& b);

// Both are indexed PNG files; they match when size, pixels and palette do.
bool ExpectGoldenPicture(const std::filesystem::path& reference, const std::filesystem::path& actual);
bool ExpectGoldenText(const std::filesystem::path& reference, const std::string& actual);

// Where a mismatch keeps the run's result: NAME-ACTUAL beside NAME.
std::filesystem::path ActualBeside(const std::filesystem::path& reference);

}  // namespace vmx::testing
