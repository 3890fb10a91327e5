#pragma once
// The article viewer: shows one stored text file at a time and turns the
// reader's keys and clicks into commands, until one of them leads elsewhere.

#include <cstdint>

#include "archive/store.h"
#include "common/short_string.h"
#include "graphics/graphics.h"
#include "music/music.h"
#include "viewer/history.h"
#include "viewer/page_layout.h"
#include "viewer/settings.h"

namespace vmx::viewer {

struct Viewer {
  Viewer(platform::Platform& platform, graphics::Graphics& graphics, archive::Store& archive, music::Music& tunes)
      : pc(platform), g(graphics), store(archive), music(tunes) {}

  platform::Platform& pc;
  graphics::Graphics& g;
  archive::Store& store;
  music::Music& music;
  PageHistory history;
  SettingsRecord settings;
  Page page;
  bool mouseMoved = false;  // the last event ReadCommand took was a movement

  PageView View() { return {g, store, page}; }
};

// Shows `name` (upper case, a stored text file) at `page`, selecting `link`;
// returns the next name and leaves its page and link in the two arguments.
String255 ViewPage(Viewer& v, const String255& name, std::uint16_t& page, std::uint16_t& link);

}  // namespace vmx::viewer
