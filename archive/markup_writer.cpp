/*
 * Appends markup to one line buffer, each call returning the writer so that calls chain. Colours,
 * links and pictures get their escape byte from Code, while their closing quotes and numbers go
 * through Text.
 */
#include "archive/markup_writer.h"

#include <charconv>

namespace vmx::archive {

MarkupWriter& MarkupWriter::Text(std::span<const std::uint8_t> text) {
  for (const std::uint8_t b : text) line_.Append(b == kEscape ? std::uint8_t{'?'} : b);
  return *this;
}

MarkupWriter& MarkupWriter::Text(std::string_view ascii) {
  return Text(std::span(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()));
}

MarkupWriter& MarkupWriter::Blanks(std::size_t count) {
  for (; count > 0; --count) line_.Append(std::uint8_t{' '});
  return *this;
}

MarkupWriter& MarkupWriter::Decimal(std::uint32_t n, std::size_t width) {
  // Ten digits hold the largest 32-bit value, 4294967295, so the conversion always fits.
  char digits[10];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  // The test keeps the unsigned subtraction from wrapping; 7 in width 3 gets two blanks.
  if (length < width) Blanks(width - length);
  return Text(std::string_view(digits, length));
}

MarkupWriter& MarkupWriter::Verbatim(std::span<const std::uint8_t> bytes) {
  line_.Append(bytes);
  return *this;
}

MarkupWriter& MarkupWriter::Code(std::uint8_t code) {
  line_.Append(kEscape);
  line_.Append(code);
  return *this;
}

// Code 3 is written as the character '3', which the walker turns into palette index 229.
MarkupWriter& MarkupWriter::Colour(std::uint8_t code) { return Code(static_cast<std::uint8_t>('0' + code)); }

MarkupWriter& MarkupWriter::LinkStart(const Name12& target) { return Code('\'').Verbatim(target.Bytes()).Text("'"); }

MarkupWriter& MarkupWriter::LinkStart(const Name12& target, std::uint32_t page, std::size_t pageWidth) {
  return Code('\'').Verbatim(target.Bytes()).Text(":").Decimal(page, pageWidth).Text("'");
}

// A link end is two escape bytes in a row.
MarkupWriter& MarkupWriter::LinkEnd() { return Code(kEscape); }

MarkupWriter& MarkupWriter::Picture(const Name12& name) { return Code('"').Verbatim(name.Bytes()).Text("\""); }

MarkupWriter& MarkupWriter::LineEnd() {
  // A page walk skips the byte after a carriage return unread, so without the line feed the next
  // line would lose its first byte.
  line_.Append(kCarriageReturn);
  line_.Append(kLineFeed);
  return *this;
}

}  // namespace vmx::archive
