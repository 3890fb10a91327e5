#include "archive/export.h"

namespace vmx::archive {

void ExtractStoredFile(Store&, Name12) {}
void ExportArticle(Store&, const Name12&) {}
void ExportAllArticles(Store&) {}

}  // namespace vmx::archive
