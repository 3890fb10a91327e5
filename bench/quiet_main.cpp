// The main of the benchmarks that run the magazine. Its console lines go to
// standard output, which is not what is measured, so they are dropped for
// the whole run. The figures come in the format asked for: the console's to
// standard error; JSON and CSV to standard output, held until the run has
// ended and standard output is back, so that they are whole and none of the
// magazine's lines come between them. --benchmark_out writes its file as
// the library always does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Made while standard output is still the user's, for --benchmark_color=auto
  // to see whether it is a terminal. The library keeps it.
  benchmark::BenchmarkReporter& reporter = *benchmark::CreateDefaultDisplayReporter();
  std::ostringstream held;
  const bool console = dynamic_cast<benchmark::ConsoleReporter*>(&reporter) != nullptr;
  reporter.SetOutputStream(console ? &std::cerr : &held);

  std::fflush(stdout);
  const int standardOutput = ::dup(fileno(stdout));
  if (standardOutput < 0 || std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  if (::dup2(standardOutput, fileno(stdout)) < 0) return 1;
  ::close(standardOutput);
  std::cout << held.str() << std::flush;
  return std::cout ? 0 : 1;
}
