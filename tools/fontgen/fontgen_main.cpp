// The font as the build makes it from the glyph sheet:
//   velmorax-fontgen SHEET OUTPUT.cpp        the font table the program draws from
//   velmorax-fontgen --web SHEET OUTPUT.txt  the glyphs and code points of the website's font

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/fontgen/glyph_sheet.h"

int main(int argc, char** argv) {
  const bool web = argc == 4 && std::string(argv[1]) == "--web";
  if (argc != 3 && !web) {
    std::cerr << "usage: velmorax-fontgen [--web] GLYPH_SHEET OUTPUT\n";
    return 2;
  }
  const std::string sheetPath = argv[argc - 2];
  const std::string outputPath = argv[argc - 1];
  std::ifstream in(sheetPath, std::ios::binary);
  if (!in) {
    std::cerr << sheetPath << ": cannot read the glyph sheet\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const vmx::tools::GlyphSheet sheet = vmx::tools::ParseGlyphSheet(text.str());
    const std::string origin = std::filesystem::path(sheetPath).filename().string();
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << (web ? vmx::tools::WebGlyphsText(sheet, origin) : vmx::tools::FontTableSource(sheet, origin));
    if (!out.flush()) {
      std::cerr << outputPath << (web ? ": cannot write the web font's glyphs\n" : ": cannot write the font table\n");
      return 1;
    }
  } catch (const vmx::tools::GlyphSheetError& e) {
    std::cerr << sheetPath << ":" << e.line << ": " << e.message << "\n";
    return 1;
  }
  return 0;
}
