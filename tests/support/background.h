#pragma once
// A program run in the background for the length of a test (an X server,
// the reader in a real window), ended by its process id.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vmx::testing {

// `body` run in a process of its own, a copy of this one: what it returns is
// that process's exit code, and it ends without any clean-up, as a killed
// process does. Its exit code, or 128 plus the signal that ended it.
int InAChildProcess(const std::function<int()>& body);

// Where `program` is found on PATH, if it is.
std::optional<std::filesystem::path> OnPath(const std::string& program);
// What a shell command prints on standard output.
std::string Output(const std::string& command);

// Where a background program's output goes; by default nowhere.
struct Outputs {
  std::filesystem::path errors;  // standard error into this file, when set
  bool brokenPipe = false;       // standard output into a pipe that nobody reads
};

class Background {
 public:
  // Runs `command` (looked up on PATH when not a path) in `folder` with the
  // extra `environment` entries.
  Background(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             const std::filesystem::path& folder, const Outputs& outputs = {});
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() { Stop(); }

  bool Running();
  // Asks it to end and waits; its exit code, or -1 when it had to be killed.
  int Stop();
  // Waits at most `seconds` for it to end by itself: its exit code, 128 plus
  // the signal that ended it, or -1 when it was still running (it is killed).
  int Wait(int seconds);

 private:
  pid_t pid_ = -1;
};

// An X server of the test's own. Xvfb takes a display number no other
// server holds and says which once it accepts connections, so tests that
// run at the same time, here or in another checkout, never share a display.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::filesystem::path& folder);
  // ":N", or empty when no server could be started.
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<Background> xvfb_;
  std::string name_;
};

}  // namespace vmx::testing
