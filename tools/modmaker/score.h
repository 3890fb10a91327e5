#pragma once
// Text scores: instruments, phrases of rows, patterns built from phrases,
// and the order; the format is described in this folder's README.md.

#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/modmaker/module.h"

namespace vmx::tools::modmaker {

// A fault in a score; what() reads "file:line: message".
struct ScoreError : std::runtime_error {
  ScoreError(const std::string& file, int atLine, const std::string& message);
  int line;
};

// Parses the score and synthesizes its instruments.
Module CompileScore(std::string_view text, const std::string& fileName);

}  // namespace vmx::tools::modmaker
