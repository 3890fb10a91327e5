#include "platform/extended_block.h"

#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vmx::platform {
namespace {

#if defined(__linux__)
constexpr std::size_t kLargePage = std::size_t{2} << 20;
#endif

}  // namespace

ExtendedBlock::ExtendedBlock(std::size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
#if defined(__linux__)
  // One large page's worth more than asked, so the block can start on a
  // large-page boundary; the kernel backs an aligned, advised range with
  // 2 MB pages when it can, and with 4 KB pages otherwise.
  mappingSize_ = bytes + kLargePage;
  void* mapped = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  mapping_ = mapped;
  const auto start = (reinterpret_cast<std::uintptr_t>(mapped) + kLargePage - 1) & ~(kLargePage - 1);
  bytes_ = reinterpret_cast<std::uint8_t*>(start);
  ::madvise(bytes_, bytes, MADV_HUGEPAGE);
#else
  bytes_ = new std::uint8_t[bytes]();
#endif
}

ExtendedBlock::ExtendedBlock(ExtendedBlock&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)) {}

ExtendedBlock& ExtendedBlock::operator=(ExtendedBlock&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappingSize_ = std::exchange(other.mappingSize_, 0);
  }
  return *this;
}

ExtendedBlock::~ExtendedBlock() { Release(); }

void ExtendedBlock::Release() {
#if defined(__linux__)
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
#else
  delete[] bytes_;
#endif
  bytes_ = nullptr;
  mapping_ = nullptr;
  size_ = 0;
  mappingSize_ = 0;
}

}  // namespace vmx::platform
