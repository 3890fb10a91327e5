#include "tools/modmaker/tune_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/modmaker/score.h"

namespace vmx::tools::modmaker {
namespace {

std::string ReadScore(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Written beside the target and renamed, so a failed run never leaves a
  // half module that a later build would take as up to date.
  std::filesystem::path partial = path;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, path);
}

}  // namespace

Module MakeTuneFile(const std::filesystem::path& score, const std::filesystem::path& module) {
  Module made = CompileScore(ReadScore(score), score.string());
  WriteFile(module, WriteModule(made));
  return made;
}

}  // namespace vmx::tools::modmaker
