/*
 * Holds one process-wide hook and asks it whether a named allocation must fail; with no hook, none
 * does.
 */
#include "util/alloc_seam.h"

#include <utility>

namespace {
std::function<bool(std::string_view)>& Hook()
{
    static std::function<bool(std::string_view)> hook;
    return hook;
}
}  // namespace

bool AllocationMustFail(std::string_view what)
{
    return Hook() && Hook()(what);
}

void SetAllocationFailHook(std::function<bool(std::string_view)> hook)
{
    Hook() = std::move(hook);
}
