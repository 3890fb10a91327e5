#pragma once
// Attachments: a folder becomes a ZIP file, every member deflated and dated
// as the issue is. A target size is reached through the archive comment,
// which changes nothing extracted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vmx::tools {

std::vector<std::uint8_t> ZipFolder(const std::string& folder, std::optional<std::uint32_t> targetSize);

}  // namespace vmx::tools
