// velmorax-modmaker SCORE OUTPUT.mod: makes one of the background
// tunes from its text score.

#include <exception>
#include <iostream>
#include <sstream>

#include "tools/modmaker/score.h"
#include "tools/modmaker/tune_file.h"

namespace {

// Hands the score and output paths to MakeTuneFile, sums up the returned module on standard
// output, and exits with 2 for a wrong argument count or 1 for a caught exception.
constexpr int kScoreFault = 1;
constexpr int kUsageFault = 2;

}  // namespace

int main(int argc, char** argv) {
  namespace mm = vmx::tools::modmaker;
  if (argc != 3) {
    std::cerr << "usage: velmorax-modmaker SCORE OUTPUT.mod\n";
    return kUsageFault;
  }
  try {
    const mm::Module module = mm::MakeTuneFile(argv[1], argv[2]);
    std::ostringstream summary;
    summary.precision(1);
    summary << std::fixed << argv[2] << ": " << module.order.size() << " positions, " << module.patterns.size()
            << " patterns, " << module.samples.size() << " samples, " << mm::PlayingSeconds(module)
            << " s before it loops\n";
    std::cout << summary.str();
    return 0;
  } catch (const mm::ScoreError& e) {
    // Caught ahead of std::exception, its base, because this message already opens with file and
    // line and needs no program prefix.
    std::cerr << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "velmorax-modmaker: " << e.what() << '\n';
  }
  // Both handlers fall through to here, so unreadable or unwritable files also exit with 1.
  return kScoreFault;
}
