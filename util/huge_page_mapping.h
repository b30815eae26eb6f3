// A large block of memory in a mapping of its own, starting on a huge-page boundary and (where the
// system grants them) backed by huge pages: first touching hundreds of megabytes in 4 KB pages costs
// tens of thousands of page faults, in 2 MB pages a few hundred. Its bytes are left as the system
// hands them out.
#pragma once

#include <cstddef>

class THugePageMapping {
public:
    THugePageMapping() = default;
    // Maps `bytes` bytes; Data() is null when the system has no memory to map.
    explicit THugePageMapping(size_t bytes);
    THugePageMapping(THugePageMapping&& other) noexcept;
    THugePageMapping& operator=(THugePageMapping&& other) noexcept;
    THugePageMapping(const THugePageMapping&) = delete;
    THugePageMapping& operator=(const THugePageMapping&) = delete;
    ~THugePageMapping();

    void* Data() const { return FData; }

    static constexpr size_t HugePage = size_t{2} << 20;

private:
    void* FMapping = nullptr;
    size_t FMappedBytes = 0;
    void* FData = nullptr;
};
