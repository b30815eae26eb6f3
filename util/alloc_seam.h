// A seam through which tests make the large allocations of a run, or the start of a thread, fail. The
// product never sets it.
#pragma once

#include <functional>
#include <string_view>

// Returns true when the allocation named what ("heights", "frames", "thread") must fail.
bool AllocationMustFail(std::string_view what);

// Installs a hook that decides AllocationMustFail (an empty function removes it).
void SetAllocationFailHook(std::function<bool(std::string_view)> hook);
