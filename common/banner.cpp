#include "common/banner.h"

#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "issue_banner.h"

namespace vmx {

std::span<const std::uint8_t> BannerText() {
  // The build gives the banner as UTF-8; what the code page lacks is left out.
  static const std::vector<std::uint8_t> banner = [] {
    const std::string_view utf8 = kIssueBanner;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < utf8.size() && bytes.size() < 255;) {
      if (const auto b = CodePageByte(DecodeUtf8(utf8, i)); b && *b >= 0x20) bytes.push_back(*b);
    }
    return bytes;
  }();
  return banner;
}

}  // namespace vmx
