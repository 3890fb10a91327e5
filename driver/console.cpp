/*
 * Passes code-page bytes to the platform's console without converting them; ending a line is a
 * separate call, so Print leaves the line open.
 */
#include "driver/console.h"

#include <string_view>
#include <vector>

#include "common/banner.h"

namespace vmx::driver {

void Print(platform::Platform& pc, std::span<const std::uint8_t> text) { pc.ConsoleWrite(text); }

void PrintLine(platform::Platform& pc, std::span<const std::uint8_t> text) {
  pc.ConsoleWrite(text);
  pc.ConsoleEndLine();
}

void PrintEmptyLine(platform::Platform& pc) { pc.ConsoleEndLine(); }

std::span<const std::uint8_t> BannerText() { return vmx::BannerText(); }

}  // namespace vmx::driver
