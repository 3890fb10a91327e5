/*
 * Covers the length-limited strings and the code page behind stored names and texts. Strings drop
 * whatever exceeds their maximum, and the code page is followed both ways, from byte to character
 * and back.
 */
#include <gtest/gtest.h>

#include "common/code_page.h"
#include "common/short_string.h"

namespace vmx {
namespace {

TEST(ShortString, AppendsPastTheMaximumAreDropped) {
  Name12 name("ABCDEFGHIJ");
  // Ten letters leave room for two more, so K and L stay and MNOP is dropped.
  name.Append("KLMNOP");
  EXPECT_EQ(name, "ABCDEFGHIJKL");
  String255 line;
  for (int i = 0; i < 300; ++i) line.Append(std::uint8_t{'x'});
  EXPECT_EQ(line.Length(), 255u);
  // The length is clamped to 255; cut down to one byte, 400 would have become 144.
  line.SetLength(400);
  EXPECT_EQ(line.Length(), 255u);
}

TEST(ShortString, ComparesLengthAndBytesExactly) {
  EXPECT_EQ(Name12("FOMENU.TXT"), String255("FOMENU.TXT"));
  EXPECT_FALSE(Name12("FOMENU.TXT") == Name12("FOMENU.TX"));
  EXPECT_FALSE(Name12("fomenu.txt") == Name12("FOMENU.TXT"));
}

TEST(CodePage, EveryByteComesBackFromItsGlyph) {
  // The counter is an int because a byte could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b) {
    const auto back = CodePageByte(kCodePageToUnicode[static_cast<std::size_t>(b)]);
    ASSERT_TRUE(back.has_value()) << b;
    // The section sign is drawn twice; text means the Hungarian position.
    EXPECT_EQ(*back, b == 0x15 ? kSectionSign : b) << b;
  }
}

TEST(CodePage, HungarianLettersStandWhereTheFontDrawsThem) {
  struct Case {
    std::uint8_t byte;
    char32_t letter;
  };
  const Case cases[] = {
      {0x8D, U'Í'}, {0x8F, U'Á'}, {0x93, U'ő'}, {0x95, U'Ó'}, {0x96, U'ű'}, {0x97, U'Ú'}, {0x98, U'Ű'}, {0x9D, U'§'},
      {0xA7, U'Ő'}, {0xA0, U'á'}, {0x82, U'é'}, {0xA1, U'í'}, {0xA2, U'ó'}, {0x94, U'ö'}, {0xA3, U'ú'}, {0x81, U'ü'},
      {0x90, U'É'}, {0x99, U'Ö'}, {0x9A, U'Ü'}, {0x8B, U'ï'}, {0xFB, U'√'}, {0xEF, U'∩'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kCodePageToUnicode[c.byte], c.letter) << int{c.byte};
    EXPECT_EQ(CodePageByte(c.letter), c.byte) << int{c.byte};
  }
  // The letters the redrawn positions replaced are gone.
  for (char32_t gone : {U'ì', U'Å', U'ô', U'ò', U'û', U'ù', U'ÿ', U'¥', U'º'}) EXPECT_FALSE(CodePageByte(gone));
}

TEST(CodePage, LiteralsConvertAtCompileTime) {
  // constexpr forces the conversion into the compiler, so a literal that cannot be converted there
  // stops the build.
  constexpr auto text = "Könyvjelzők"_cp;
  const std::uint8_t expected[] = {'K', 0x94, 'n', 'y', 'v', 'j', 'e', 'l', 'z', 0x93, 'k'};
  EXPECT_TRUE(std::ranges::equal(text.Span(), expected));
  EXPECT_EQ(CodePageToUtf8(text.Span()), "Könyvjelzők");
}

}  // namespace
}  // namespace vmx
