#include "platform/web/keeper.h"

#include <utility>

namespace vmx::platform {
namespace {
std::function<bool()> gKeeper;
}  // namespace

void SetKeeper(std::function<bool()> keeper) { gKeeper = std::move(keeper); }
bool KeepNow() { return gKeeper ? gKeeper() : false; }

}  // namespace vmx::platform
