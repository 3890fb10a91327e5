#pragma once
// A file that appears under its name only whole. It is written under a
// scratch name of this process's own beside the name, and renamed over it
// once complete: a reader of the name never finds half a file, a write that
// fails or is killed never leaves a short one under it, and two processes
// writing the same file at once never share a scratch file, so the last to
// finish wins whole. Every failure stops the program as DosFile's do, and
// names the file, not its scratch name.

#include <cstdint>
#include <span>
#include <string>

#include "platform/dos_file.h"

namespace vmx::platform {

class WholeFile {
 public:
  explicit WholeFile(std::string path);
  // An unfinished file leaves nothing behind.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  // The complete file takes the name, in place of whatever had it. The
  // scratch files of the name that runs now gone left behind (killed
  // between their write and their rename) go too, unless they were written
  // since about when this run began: those may be a live run's that this
  // process cannot see (on another machine, in another container).
  void Finish();

 private:
  std::string path_;
  std::string scratch_;
  DosFile file_;
  bool finished_ = false;
};

// The name the process `pid` writes `path` under.
std::string ScratchName(const std::string& path, std::int64_t pid);

}  // namespace vmx::platform
