#pragma once
// Taking things out of the magazine as ordinary files in the current folder,
// named like the stored files: a stored file byte for byte, an article as
// plain text with its pictures, every article at once. Each file takes its
// name only once complete, so that a full disk or a run killed midway never
// leaves a silently short copy behind.

#include "archive/store.h"
#include "common/short_string.h"

namespace vmx::archive {

void ExtractStoredFile(Store& store, Name12 name);
void ExportArticle(Store& store, const Name12& name);
void ExportAllArticles(Store& store);

}  // namespace vmx::archive
