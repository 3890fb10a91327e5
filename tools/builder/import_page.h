#pragma once
// `import`: an article written elsewhere, as plain text or Markdown, made into
// a page source: paragraphs wrapped at 79 cells, headings and emphasis in the
// page's colours, links to the issue's own entries as links, every character
// the code page lacks written as its nearest one. What a page cannot hold
// (pictures, code, tables, web links) keeps its words, with a warning.
//   # heading       the first one is the title line, the others yellow (colour 4)
//   **strong**      red (colour 1)
//   *emphasis*      green (colour 2)
//   [words](A.TXT)  a link, also to A.TXT:P, a picture or an attachment
//   - item, 1. item a list, its lines indented under the item's words

#include <string>
#include <string_view>
#include <vector>

namespace vmx::tools {

enum class ImportFormat { kPlainText, kMarkdown };

struct ImportedPage {
  std::string source;                 // the page source, UTF-8, title line first
  std::vector<std::string> warnings;  // "origin:line:column: warning: what; what to do"
};

// `origin` names the input in warnings; `fallbackTitle` is the title line when
// the text has no heading. Throws BuildError for a text that is not UTF-8.
ImportedPage ImportPage(std::string_view text, const std::string& origin, ImportFormat format,
                        const std::string& fallbackTitle);

// Arguments after the word `import`: FILE.md|FILE.txt PAGE.txt. A file ending
// in .md or .markdown is read as Markdown, any other as plain text. An
// existing PAGE.txt is never overwritten. Returns the exit code; warnings and
// errors go to standard error.
int RunImportCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
