#pragma once
// A tune as the build makes it: a score file in, a module file out.

#include <filesystem>

#include "tools/modmaker/module.h"

namespace vmx::tools::modmaker {

// Reads and compiles the score and writes its module; returns the module.
// Throws ScoreError for a fault in the score, std::runtime_error when a file
// cannot be read or written.
Module MakeTuneFile(const std::filesystem::path& score, const std::filesystem::path& module);

}  // namespace vmx::tools::modmaker
