// velmorax-modmaker SCORE OUTPUT.mod: makes one of the background
// tunes from its text score.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/modmaker/module.h"
#include "tools/modmaker/score.h"

namespace {

// Returned for every failure after the command line is accepted, reading and writing included.
constexpr int kScoreFault = 1;
constexpr int kUsageFault = 2;

std::string ReadScore(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // A bare file name has an empty parent, and there is no folder to make for it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Written beside the target and renamed, so a failed run never leaves a
  // half module that a later build would take as up to date.
  std::filesystem::path partial = path;
  // Appends to the whole name: "tune.mod" becomes "tune.mod.part" in the same folder, so the
  // rename stays within one file system.
  partial += ".part";
  {
    // The inner scope closes the stream, and so writes out its buffer, before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, path);
}

}  // namespace

int main(int argc, char** argv) {
  namespace mm = vmx::tools::modmaker;
  if (argc != 3) {
    std::cerr << "usage: velmorax-modmaker SCORE OUTPUT.mod\n";
    return kUsageFault;
  }
  try {
    const mm::Module module = mm::CompileScore(ReadScore(argv[1]), argv[1]);
    // The whole image is built, and its limits checked, before the disk is touched.
    WriteFile(argv[2], mm::WriteModule(module));
    // A stream of its own keeps the fixed one-decimal format off std::cout.
    std::ostringstream summary;
    summary.precision(1);
    summary << std::fixed << argv[2] << ": " << module.order.size() << " positions, " << module.patterns.size()
            << " patterns, " << module.samples.size() << " samples, " << mm::PlayingSeconds(module)
            << " s before it loops\n";
    std::cout << summary.str();
    return 0;
  } catch (const mm::ScoreError& e) {
    // The message already starts with file and line. This handler must stay first, as ScoreError
    // is also a std::exception.
    std::cerr << e.what() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "velmorax-modmaker: " << e.what() << '\n';
  }
  return kScoreFault;
}
