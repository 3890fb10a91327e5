#include "tests/support/background.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace vmx::testing {

Background::Background(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                       const std::filesystem::path& folder) {
  pid_ = ::fork();
  if (pid_ != 0) return;
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
  if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
    ::dup2(::fileno(quiet), 1);
    ::dup2(::fileno(quiet), 2);
  }
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

bool Background::Running() {
  if (pid_ <= 0) return false;
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int Background::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::usleep(50'000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

}  // namespace vmx::testing
