/*
 * Keeps extended memory as a map of byte blocks keyed by handle, beside one running count of free
 * kilobytes that Allocate lowers and Free raises. Move turns both ends into plain pointers through
 * Locate and then copies between them. A failing call returns 0 and leaves its reason in
 * lastError_, which a later success does not clear.
 */
#include "platform/xms.h"

#include <cstring>

namespace vmx::platform {
namespace {
constexpr std::uint8_t kErrorOutOfMemory = 0xA0;
constexpr std::uint8_t kErrorInvalidHandle = 0xA2;
constexpr std::uint8_t kErrorInvalidOffset = 0xA4;
constexpr std::uint8_t kErrorInvalidLength = 0xA7;
}  // namespace

XmsDriver::XmsDriver(std::optional<std::uint16_t> largestFreeKb, ConventionalMemory& memory)
    : installed_(largestFreeKb.has_value()), freeKb_(largestFreeKb.value_or(0)), memory_(memory) {}

XmsFree XmsDriver::QueryFree() const { return {freeKb_, freeKb_}; }

std::uint16_t XmsDriver::Allocate(std::uint16_t kb, std::uint16_t& handle) {
  if (kb > freeKb_) {
    lastError_ = kErrorOutOfMemory;
    return 0;
  }
  freeKb_ = static_cast<std::uint16_t>(freeKb_ - kb);
  handle = nextHandle_++;
  blocks_.insert_or_assign(handle, ExtendedBlock(std::size_t{kb} * 1024));
  return 1;
}

std::uint16_t XmsDriver::Free(std::uint16_t handle) {
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) {
    lastError_ = kErrorInvalidHandle;
    return 0;
  }
  // The size must be read before the erase, which destroys the block.
  freeKb_ = static_cast<std::uint16_t>(freeKb_ + it->second.Size() / 1024);
  blocks_.erase(it);
  return 1;
}

std::optional<std::span<const std::uint8_t>> XmsDriver::Block(std::uint16_t handle) const {
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) return std::nullopt;
  return it->second.Bytes();
}

// Null stands for an unknown handle as well as for a range past the end. The sums are made in 64
// bits, since a 32-bit offset plus length could wrap round to a small number and pass the check.
std::uint8_t* XmsDriver::Locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length) {
  if (handle == 0) {
    const std::uint32_t linear = FarPtr::FromMoveOffset(offset).Linear();
    if (std::uint64_t{linear} + length > ConventionalMemory::kSize) return nullptr;
    return memory_.All().data() + linear;
  }
  auto it = blocks_.find(handle);
  if (it == blocks_.end() || std::uint64_t{offset} + length > it->second.Size()) return nullptr;
  return it->second.Bytes().data() + offset;
}

std::uint16_t XmsDriver::Move(const XmsMoveRecord& r) {
  if (r.length % 2 != 0) {
    lastError_ = kErrorInvalidLength;
    return 0;
  }
  std::uint8_t* source = Locate(r.sourceHandle, r.sourceOffset, r.length);
  std::uint8_t* dest = Locate(r.destHandle, r.destOffset, r.length);
  if (source == nullptr || dest == nullptr) {
    const bool badHandle = (r.sourceHandle != 0 && !blocks_.contains(r.sourceHandle)) ||
                           (r.destHandle != 0 && !blocks_.contains(r.destHandle));
    lastError_ = badHandle ? kErrorInvalidHandle : kErrorInvalidOffset;
    return 0;
  }
  // Both ends may lie in the same block and overlap, which memcpy does not allow.
  std::memmove(dest, source, r.length);
  return 1;
}

}  // namespace vmx::platform
