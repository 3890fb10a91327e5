#include "platform/web/keeper.h"

#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace vmx::platform {
namespace {

std::function<bool()> gKeeper;
bool gBatch = false;

#ifdef __EMSCRIPTEN__
// The page reads these last when the program has ended, when the program
// can no longer be asked: it is told as they are named.
// clang-format off
EM_JS(void, TellPageKeptFiles, (const char* names), {
  Module['velmoraxKeptFiles'] = UTF8ToString(names).split('\n');
});
EM_JS(void, TellPageBatch, (int batch), {
  Module['velmoraxBatch'] = batch !== 0;
});
// clang-format on
#else
void TellPageKeptFiles(const char*) {}
void TellPageBatch(int) {}
#endif

}  // namespace

void SetKeeper(std::function<bool()> keeper) { gKeeper = std::move(keeper); }
bool KeepNow() { return gKeeper ? gKeeper() : false; }

void SetKeptFiles(const std::vector<std::string>& names) {
  std::string lines;
  for (const std::string& name : names) lines += (lines.empty() ? "" : "\n") + name;
  TellPageKeptFiles(lines.c_str());
}

void SetBatch(bool batch) {
  gBatch = batch;
  TellPageBatch(batch ? 1 : 0);
}
bool Batch() { return gBatch; }

}  // namespace vmx::platform
