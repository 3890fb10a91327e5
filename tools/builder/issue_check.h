#pragma once
// The check of an issue before the reader sees it: every mistake that would
// build and then show broken, found by walking each page as the reader lays
// it out, named at its manifest line or its page's line and column, with the
// way to fix it. Errors stop the build; a warning is something that may be meant.

#include <string>
#include <vector>

#include "tools/builder/scratch_issue.h"

namespace vmx::tools {

enum class Severity { kError, kWarning };

struct Finding {
  Severity severity = Severity::kError;
  std::string where;  // "issue/pages/vezer.txt:3:17" or "issue/manifest.txt:14"
  std::string message;
};

std::vector<Finding> CheckIssue(const ScratchIssue& issue);
// "where: error: message", as compilers write theirs.
std::string Describe(const Finding& finding);
bool HasErrors(const std::vector<Finding>& findings);

}  // namespace vmx::tools
