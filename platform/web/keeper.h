#pragma once
// What the page around a browser build asks of the run. A host that can
// vanish without asking (a browser tab) asks now and then for what a close
// would keep, written at once, while the magazine runs on; it keeps some of
// the files the magazine writes and hands the others over, a batch of them
// in one zip. The magazine says all of it on every host; only the page asks.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vmx::platform {

// The magazine names what it keeps (returning whether it wrote anything);
// an empty keeper keeps nothing. KeepNow runs the keeper of the moment.
void SetKeeper(std::function<bool()> keeper);
bool KeepNow();

// The files the magazine reads again at its next start: a browser keeps
// them in its storage, and hands every other file it writes over.
void SetKeptFiles(const std::vector<std::string>& names);

// The exports of one batch, handed over together. A page that hands every
// file over as a download of its own asks for them in one zip: while the
// batch lasts they are written into a folder of this process's own, and
// HandOver leaves them as velmorax-kiment.zip in the folder the magazine
// runs in, for the page to hand over. Everywhere else they are written
// where the magazine runs, as they always are, and HandOver has nothing to do.
class ExportBatch {
 public:
  ExportBatch();
  // A batch not handed over leaves nothing of its own behind.
  ~ExportBatch();
  ExportBatch(const ExportBatch&) = delete;
  ExportBatch& operator=(const ExportBatch&) = delete;

  void HandOver();

 private:
  // Both empty when the files go where the magazine runs.
  std::filesystem::path home_;
  std::filesystem::path folder_;
};

}  // namespace vmx::platform
