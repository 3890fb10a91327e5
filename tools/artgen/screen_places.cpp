// The places of the reader's screen that the art is drawn around, written
// from the reader's own tables for the art generator:
// velmorax-screen-places OUTPUT.json. The pictures are made to fit the
// buttons' looks and click areas, the exit box's answers, and the cells the
// reader writes its text into, so those places are read, never retyped.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "archive/directory.h"
#include "graphics/buttons.h"
#include "viewer/page_layout.h"

namespace {

using vmx::graphics::Look;
using vmx::graphics::ScreenArea;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Area(const ScreenArea& a) {
  std::ostringstream out;
  out << "[" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom << "]";
  return out.str();
}

std::string LookAt(const Look& look) {
  std::ostringstream out;
  out << "{\"picture\": " << Quoted(look.picture) << ", \"x\": " << look.x << ", \"y\": " << look.y << "}";
  return out.str();
}

std::string Places() {
  namespace graphics = vmx::graphics;
  namespace viewer = vmx::viewer;
  std::ostringstream out;
  out << "{\n  \"buttons\": [\n";
  for (std::size_t i = 0; i < graphics::kButtons.size(); ++i) {
    const graphics::ButtonLooks& b = graphics::kButtons[i];
    out << "    {\"pressed\": " << LookAt(b.pressed) << ", \"released\": " << LookAt(b.released)
        << ", \"area\": " << Area(b.area) << "}" << (i + 1 < graphics::kButtons.size() ? "," : "") << "\n";
  }
  out << "  ],\n";
  out << "  \"exit_box\": {\"picture\": " << Quoted(vmx::archive::kExitBox) << ", \"x\": " << graphics::kExitBoxX
      << ", \"y\": " << graphics::kExitBoxY << ", \"yes\": " << Area(graphics::kYesArea)
      << ", \"no\": " << Area(graphics::kNoArea) << "},\n";
  out << "  \"cell\": {\"width\": " << viewer::kCellWidth << ", \"height\": " << viewer::kCellHeight << "},\n";
  out << "  \"title\": {\"x\": " << viewer::kHeaderX << ", \"y\": " << viewer::kHeaderY
      << ", \"cells\": " << viewer::kTitleCells << "},\n";
  out << "  \"counter\": {\"x\": " << viewer::kCounterX << ", \"y\": " << viewer::kHeaderY << "},\n";
  out << "  \"body\": {\"x\": " << viewer::CellX(0) << ", \"y\": " << viewer::CellY(1)
      << ", \"lines\": " << unsigned{viewer::kBodyLines} << ", \"columns\": " << unsigned{viewer::kColumns} << "}\n";
  out << "}\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmorax-screen-places OUTPUT_JSON\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << Places();
  if (!out.flush()) {
    std::cerr << argv[1] << ": cannot write the screen's places\n";
    return 1;
  }
  return 0;
}
