#pragma once
// The backend for tests and batch runs: no window, virtual time, and input
// from a script. The script's next event is taken when the program shows it
// is waiting (as Backend::Poll defines it): after several polls in a row
// that found nothing, or many that found a key and left it unread. A poll
// that only empties the keyboard buffer, or the rest of a polling pass after
// an answer has arrived, is never taken for waiting, so it neither swallows
// a scripted key nor ends the run.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "platform/platform.h"

namespace vmx::platform {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(std::vector<ScriptLine> script, std::string shotDirectory);

  void Poll(Platform& pc, bool found) override;
  void Delay(Platform& pc, std::uint32_t ms) override;
  std::uint64_t NowMs() const override { return clockMs_; }

  // Kept, where a window would have shown them in a message box.
  void ShowError(Platform&, const std::string& text) override { errorsShown_.push_back(text); }
  void PageShown(const std::string& name, std::uint16_t page) override {
    pagesShown_.push_back(name + ":" + std::to_string(page));
  }
  void Wrote(const std::string& path) override { filesWritten_.push_back(path); }

  // Tests: how far the script has been played, and the errors shown.
  std::size_t EventsLeft() const { return script_.size() - next_; }
  const std::vector<std::string>& ErrorsShown() const { return errorsShown_; }
  // Each page a viewer showed, NAME.TXT:page, in order.
  const std::vector<std::string>& PagesShown() const { return pagesShown_; }
  // Each file the program said it wrote for the reader, by its absolute path, in order.
  const std::vector<std::string>& FilesWritten() const { return filesWritten_; }

 private:
  void Apply(Platform& pc, const ScriptLine& line);

  std::vector<ScriptLine> script_;
  std::size_t next_ = 0;
  std::string shotDirectory_;
  // More than the polls of one pass of any waiting loop of the magazine.
  static constexpr int kWaitingPolls = 8;
  int emptyPolls_ = 0;
  int unreadPolls_ = 0;
  std::uint64_t keysReadBefore_ = 0;
  std::uint64_t clockMs_ = 0;
  std::vector<std::string> errorsShown_;
  std::vector<std::string> pagesShown_;
  std::vector<std::string> filesWritten_;
};

// Writes NAME.png, and in text mode NAME.txt, into the directory.
void WriteShot(const Platform& pc, const std::string& directory, const std::string& name);

}  // namespace vmx::platform
