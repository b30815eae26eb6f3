/*
 * Reserves a large block and hands out an address in it that lies on a huge-page boundary. On
 * Linux the mapping's own start and the aligned start can differ, so both are kept: the first for
 * unmapping, the second for use. A move hands over all the fields and empties the source, so each
 * block is released once.
 */
#include "util/huge_page_mapping.h"

#include <cstdint>
#include <new>
#include <utility>
#if defined(__linux__)
#include <sys/mman.h>
#endif

THugePageMapping::THugePageMapping(size_t bytes)
{
#if defined(__linux__)
    // One huge page of slack lets the block start on a huge-page boundary.
    const size_t mappedBytes = bytes + HugePage;
    void* mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    FMapping = mapping;
    FMappedBytes = mappedBytes;
    // Rounds up to the next multiple of 2 MiB: a mapping at 0x123000 gives 0x200000, and one
    // already at 0x200000 stays there.
    const auto aligned = (reinterpret_cast<uintptr_t>(mapping) + HugePage - 1) & ~uintptr_t{HugePage - 1};
    FData = reinterpret_cast<void*>(aligned);
    madvise(FData, bytes, MADV_HUGEPAGE);  // a hint; without it all still works
#else
    FMapping = ::operator new (bytes, std::align_val_t{HugePage}, std::nothrow);
    FMappedBytes = bytes;
    FData = FMapping;
#endif
}

THugePageMapping::THugePageMapping(THugePageMapping&& other) noexcept
    : FMapping(std::exchange(other.FMapping, nullptr)), FMappedBytes(std::exchange(other.FMappedBytes, 0)),
      FData(std::exchange(other.FData, nullptr))
{}

THugePageMapping& THugePageMapping::operator=(THugePageMapping&& other) noexcept
{
    // The old block ends up in this local after the swaps and is released with it. Assigning an
    // object to itself leaves it unchanged.
    THugePageMapping moved(std::move(other));
    std::swap(FMapping, moved.FMapping);
    std::swap(FMappedBytes, moved.FMappedBytes);
    std::swap(FData, moved.FData);
    return *this;
}

THugePageMapping::~THugePageMapping()
{
    if (FMapping == nullptr) return;
#if defined(__linux__)
    munmap(FMapping, FMappedBytes);
#else
    ::operator delete (FMapping, std::align_val_t{HugePage}, std::nothrow);
#endif
}
