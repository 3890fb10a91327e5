#pragma once
// The one way markup is written, beside the one way it is read: the pages
// the magazine makes itself (the search results, the bookmark page) put
// their body lines together here, each call writing the bytes the walker
// reads back as one item. Text that comes from outside the markup (a typed
// word, a stored title) must not start a code of its own, so an escape byte
// in it is written as "?". A title line is no markup: it takes its text as
// it stands and never comes here.

#include <cstdint>
#include <span>
#include <string_view>

#include "archive/markup_walker.h"
#include "common/short_string.h"

namespace vmx::archive {

// A line grows from the calls in order; like every line of the magazine it
// keeps its first 255 bytes.
class MarkupWriter {
 public:
  // Characters, an escape byte among them as "?".
  MarkupWriter& Text(std::span<const std::uint8_t> text);
  MarkupWriter& Text(std::string_view ascii);
  template <std::size_t N>
  MarkupWriter& Text(const ShortString<N>& text) {
    return Text(text.Bytes());
  }
  MarkupWriter& Blanks(std::size_t count);
  // A number in decimal, right-aligned in `width` places by leading blanks;
  // a longer number takes its own width.
  MarkupWriter& Decimal(std::uint32_t n, std::size_t width = 0);
  // Bytes as they stand, an escape byte starting whatever code follows it.
  MarkupWriter& Verbatim(std::span<const std::uint8_t> bytes);

  // Colour code 0 to 4: the text from here takes kMarkupColours[code].
  MarkupWriter& Colour(std::uint8_t code);
  // A link to the entry `target` (its name holds no quote), at its first page
  // or at `page`, whose number is written as Decimal writes it: the walker
  // skips the blanks in front of it.
  MarkupWriter& LinkStart(const Name12& target);
  MarkupWriter& LinkStart(const Name12& target, std::uint32_t page, std::size_t pageWidth = 0);
  MarkupWriter& LinkEnd();
  // The inline picture `name` (a name without double quotes), its corner where the text has got to.
  MarkupWriter& Picture(const Name12& name);
  // A carriage return and its line feed inside the line: the next text
  // starts a new body line.
  MarkupWriter& LineEnd();

  const String255& Line() const { return line_; }

 private:
  MarkupWriter& Code(std::uint8_t code);

  String255 line_;
};

}  // namespace vmx::archive
