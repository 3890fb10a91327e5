/*
 * Plays a parsed script into the program, one event each time the polls show that it is waiting.
 * Poll counts fruitless polls and hands the next event to Apply, which presses keys, moves the
 * mouse, advances the virtual clock or writes a shot.
 */
#include "platform/headless/headless_backend.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/program_exit.h"
#include "platform/frame.h"
#include "platform/screenshot.h"

namespace vmx::platform {

HeadlessBackend::HeadlessBackend(std::vector<ScriptLine> script, std::string shotDirectory)
    : script_(std::move(script)), shotDirectory_(std::move(shotDirectory)) {}

void HeadlessBackend::Poll(Platform& pc, bool found) {
  if (found) {
    emptyPolls_ = 0;
    // A key that waits while the program holds on to something else (a
    // button it waits to see let go) must not hold back the script.
    if (pc.KeysRead() != keysReadBefore_) {
      // A key was read since the last such poll, so the program is making progress and the unread
      // count starts over. Empty polls in between do not reset that count.
      keysReadBefore_ = pc.KeysRead();
      unreadPolls_ = 0;
      return;
    }
    if (++unreadPolls_ < kPollsPastAnUnreadKey) return;
  } else if (++emptyPolls_ < kWaitingPolls) {
    // With kWaitingPolls at 8, seven empty polls in a row return here and the eighth goes on to
    // the script.
    return;
  }
  emptyPolls_ = 0;
  unreadPolls_ = 0;
  // The end is reported only at the next wait, so the program can still finish what the last event
  // began.
  if (next_ == script_.size()) {
    throw ProgramExit{kExitScriptEnded, "input script ended while the magazine waits for input"};
  }
  // next_ moves on before Apply runs, so an event that throws is not played twice.
  Apply(pc, script_[next_++]);
}

void HeadlessBackend::Delay(Platform&, std::uint32_t ms) { clockMs_ += ms; }

void HeadlessBackend::Apply(Platform& pc, const ScriptLine& line) {
  struct Visitor {
    HeadlessBackend& self;
    Platform& pc;
    void operator()(const ScriptKey& e) { pc.PressKey(e.key); }
    void operator()(const ScriptMove& e) { pc.MoveMouseTo(e.x, e.y); }
    void operator()(const ScriptButton& e) { pc.ChangeMouseButton(e.mask, e.down); }
    void operator()(const ScriptWait& e) { self.clockMs_ += e.ms; }
    void operator()(const ScriptShot& e) { WriteShot(pc, self.shotDirectory_, e.name); }
    void operator()(const ScriptScreenshot&) { TakeScreenshot(pc, {true, true}); }
    // As on a desktop, a copy of nothing leaves the clipboard as it was.
    void operator()(const ScriptCopy&) {
      if (std::string text = pc.CopyText(); !text.empty()) pc.SetClipboard(std::move(text));
    }
    void operator()(const ScriptClose&) { pc.RequestClose(); }
    void operator()(const ScriptOpen& e) { pc.RequestPage({e.name, e.page}, true); }
    void operator()(const ScriptWheel& e) { pc.TurnWheel(e.notches); }
  };
  std::visit(Visitor{*this, pc}, line.event);
}

void WriteShot(const Platform& pc, const std::string& directory, const std::string& name) {
  const std::string base = directory + "/" + name;
  // Both phases are forced visible, so a shot does not depend on the moment of the blink.
  if (!WriteIndexedPng(base + ".png", CaptureFrame(pc, {true, true}))) {
    throw ProgramExit{errno == 0 ? EIO : errno, base + ".png: " + std::strerror(errno)};
  }
  if (pc.Mode() == VideoMode::kText) {
    std::ofstream text(base + ".txt", std::ios::binary);
    text << TextScreenDump(pc);
    if (!text) throw ProgramExit{EIO, base + ".txt: cannot write"};
  }
}

}  // namespace vmx::platform
