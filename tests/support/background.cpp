/*
 * Starts helper programs for tests, waits for them and turns the way they ended into one integer.
 * A Background holds its child in pid_: the constructor forks and execs, and Running, Stop and
 * Wait reap the child and set pid_ to -1, after which they no longer touch the process.
 * VirtualDisplay builds on this by starting Xvfb and reading its display number from a pipe.
 */
#include "tests/support/background.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vmx::testing {

std::optional<std::filesystem::path> OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // The last entry has no colon after it, so the rest becomes empty and ends the loop.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return std::nullopt;
}

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
  }
  return out;
}

namespace {

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

int InAChildProcess(const std::function<int()>& body) {
  // Pending stdio text would otherwise be copied into the child, and a flush in body would print
  // it a second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 125;  // what an exception that escapes gives
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return ExitCode(status);
}

Background::Background(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                       const std::filesystem::path& folder, const Outputs& outputs) {
  // Made before the fork and its reading end closed at once, so that every
  // write the program makes meets a pipe without a reader.
  int pipe[2] = {-1, -1};
  if (outputs.brokenPipe && ::pipe(pipe) == 0) ::close(pipe[0]);
  pid_ = ::fork();
  // The parent also comes here when fork fails; pid_ is then -1, so Running gives false and Stop
  // gives -1.
  if (pid_ != 0) {
    if (pipe[1] >= 0) ::close(pipe[1]);
    return;
  }
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
  if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
    ::dup2(::fileno(quiet), 1);
    ::dup2(::fileno(quiet), 2);
  }
  // Comes after the /dev/null redirection so that the pipe replaces it on standard output.
  if (pipe[1] >= 0) ::dup2(pipe[1], 1);
  if (!outputs.errors.empty()) {
    if (std::FILE* errors = std::fopen(outputs.errors.c_str(), "w")) ::dup2(::fileno(errors), 2);
  }
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

bool Background::Running() {
  if (pid_ <= 0) return false;
  // Zero means still running. Otherwise the child is reaped here and its status dropped, so a
  // later Wait or Stop returns -1.
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int Background::Stop() {
  // Without this check a pid_ of -1 would reach kill, which takes it as every process it may
  // signal.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  return Wait(5);
}

int Background::Wait(int seconds) {
  if (pid_ <= 0) return -1;
  // Twenty polls a second, 50 ms apart: Stop's five seconds make 100 polls before SIGKILL.
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return ExitCode(status);
    }
    ::usleep(50'000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

VirtualDisplay::VirtualDisplay(const std::filesystem::path& folder) {
  int ready[2];
  if (!OnPath("Xvfb") || ::pipe(ready) != 0) return;
  xvfb_ = std::make_unique<Background>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]),
                                                                "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                       std::vector<std::string>{}, folder);
  ::close(ready[1]);
  // The number and a new line, once the server is up; ten seconds at most,
  // as a busy machine is slow to start one.
  std::string digits;
  pollfd wait{ready[0], POLLIN, 0};
  // With the parent's writing end closed, an Xvfb that exits early gives end of file, which ends
  // the loop. The digits 99 and a new line make the name ":99".
  for (char c = 0; ::poll(&wait, 1, 10'000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n';) digits += c;
  ::close(ready[0]);
  if (!digits.empty() && xvfb_->Running()) name_ = ":" + digits;
}

}  // namespace vmx::testing
