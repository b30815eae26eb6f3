/*
 * Adds up what a run will hold from the frame size and the renderer's bytes per pixel, and sets it
 * against the tightest bound found through getrlimit and /proc. The room starts unlimited and each
 * source can only lower it, bringing along the phrase that explains it, which CheckPlayMemory
 * completes with the amount. A source that cannot be read is skipped, so it refuses no run.
 * Nothing is reserved: the room is what was free when it was read.
 */
#include "host/player/play_memory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "render/sheet_layout.h"

namespace {

constexpr int MostFramesAtOnce = 5;
constexpr uint64_t FramesBudget = uint64_t(1) << 30;
// A PNG stream's deflate state and its chunk buffer, less its rows.
constexpr uint64_t StreamState = uint64_t(768) << 10;

// The process's address space and data (data and stack) in bytes, from /proc/self/statm.
bool ProcessSizes(uint64_t& addressSpace, uint64_t& data)
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0, shared = 0, text = 0, library = 0, dataPages = 0;
    // All six fields must be read, as the sixth is the one wanted; on failure the outputs stay
    // untouched.
    if (!(statm >> size >> resident >> shared >> text >> library >> dataPages)) return false;
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    addressSpace = size * page;
    data = dataPages * page;
    return true;
}

// MemAvailable and SwapFree of /proc/meminfo, in bytes.
bool SystemFree(uint64_t& bytes)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key, unit;
    uint64_t value = 0, available = 0, swap = 0;
    bool found = false;
    while (meminfo >> key >> value) {
        // Takes the rest of the line, "kB" or nothing, so that a count without a unit does not
        // swallow the next key.
        std::getline(meminfo, unit);
        // The file counts in units of 1024 bytes. Free swap alone does not make the answer usable:
        // only MemAvailable sets `found`.
        if (key == "MemAvailable:") available = value << 10, found = true;
        if (key == "SwapFree:") swap = value << 10;
    }
    bytes = available + swap;
    return found;
}

void Bound(TMemoryRoom& room, uint64_t bytes, const char* what)
{
    // On a tie the earlier bound keeps its phrase.
    if (bytes < room.Bytes) {
        room.Bytes = bytes;
        room.Bound = what;
    }
}

void BoundByLimit(TMemoryRoom& room, int resource, uint64_t used, const char* what)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const uint64_t most = uint64_t(limit.rlim_cur);
    // A process already past its limit has no room; the plain subtraction would wrap round to a
    // huge one.
    Bound(room, most > used ? most - used : 0, what);
}

}  // namespace

TPlayMemory PlanPlayMemory(int frameCount, int width, int height, bool depth, bool video, uint64_t renderBytesPerPixel)
{
    TPlayMemory memory;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    memory.FrameBytes = pixels * (depth ? 6 : 4);
    memory.RenderBytes = pixels * renderBytesPerPixel;
    // At 10000x10000 without depth a frame takes 400,000,000 bytes, so two fit in the budget; with
    // a frame of 1.5 GiB the quotient is 0 and the clamp makes it 1.
    memory.FramesAtOnce =
        int(std::clamp<uint64_t>(FramesBudget / std::max<uint64_t>(1, memory.FrameBytes), 1, MostFramesAtOnce));
    const TSheetLayout sheet = LayOutSheet(frameCount, width, height);
    // The sheet, and a thumbnail and its row of sums for each frame being written.
    memory.SheetBytes =
        uint64_t(sheet.SheetWidth()) * uint64_t(sheet.SheetHeight()) * 4 +
        uint64_t(memory.FramesAtOnce) *
            (uint64_t(sheet.PictureWidth) * uint64_t(sheet.PictureHeight) * 4 + uint64_t(sheet.PictureWidth) * 24);
    const uint64_t rowBytes = 1 + uint64_t(width) * 3;  // a colour row; a depth row is shorter
    // One of the frames is being rendered, so five at once make four streams; a single frame still
    // needs one to be written.
    const int streams = std::max(1, memory.FramesAtOnce - 1);
    memory.StreamBytes = uint64_t(streams) * (StreamState + 2 * rowBytes) + (video ? uint64_t(width) * 3 : 0);
    return memory;
}

TMemoryRoom MemoryRoom()
{
    TMemoryRoom room;
    uint64_t addressSpace = 0, data = 0;
    if (ProcessSizes(addressSpace, data)) {
        BoundByLimit(room, RLIMIT_AS, addressSpace, "the address-space limit (ulimit -v) leaves only @");
        BoundByLimit(room, RLIMIT_DATA, data, "the data-size limit (ulimit -d) leaves only @");
    }
    uint64_t free = 0;
    if (SystemFree(free)) Bound(room, free, "the system has only @ free");
    return room;
}

bool UnderMemoryLimit()
{
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
    }
    return false;
}

std::string MemoryText(uint64_t bytes)
{
    char text[32];
    if (bytes >= (uint64_t(1) << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
    else
        std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20));
    return text;
}

void CheckPlayMemory(const TPlayMemory& memory, const TMemoryRoom& room, int width, int height, bool depth)
{
    if (memory.Total() <= room.Bytes) return;
    std::string bound = room.Bound;
    // Every phrase given to Bound must hold an '@', or replace throws. The unbounded room, whose
    // phrase is empty, cannot get here: no total exceeds UINT64_MAX.
    bound.replace(bound.find('@'), 1, MemoryText(room.Bytes));
    throw THostError("frames of " + std::to_string(width) + "x" + std::to_string(height) +
                     (depth ? " with depth" : "") + " need " + MemoryText(memory.Total()) + " of memory (" +
                     std::to_string(memory.FramesAtOnce) + (memory.FramesAtOnce == 1 ? " frame" : " frames") +
                     " at once, the renderer's own, the contact sheet and the file streams), but " + bound);
}
