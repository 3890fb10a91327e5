#pragma once
// Full-text search over the pages: the word typed into the header,
// and a generated results page of links, one per article page with hits.

#include "viewer/viewer.h"

namespace vmx::viewer {

inline constexpr std::size_t kLongestWord = 50;

// The prompt in the header. True when the reader pressed Enter: the search
// has run, the page is in the history, and SEARCH.TXT holds the results.
bool SearchPrompt(Viewer& v);
void SearchArticles(Viewer& v, const ShortString<kLongestWord>& word);

}  // namespace vmx::viewer
