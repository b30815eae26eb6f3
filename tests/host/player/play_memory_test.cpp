// The memory a run of play holds at once, and the room it has: fewer frames at once as they grow, and
// a run larger than its room refused in one line with both figures.
#include "host/player/play_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "support/sanitized_build.h"

namespace {

TEST(PlayMemory, FewerFramesAtOnceAsTheyGrow)
{
    const struct {
        int Width, Height;
        bool Depth;
        int FramesAtOnce;
    } cases[] = {
        {640, 360, true, 5},   {3840, 2160, true, 5},    {8192, 8192, false, 4},
        {8192, 8192, true, 2}, {16384, 16384, false, 1}, {16384, 16384, true, 1},
    };
    for (const auto& c : cases) {
        const TPlayMemory memory = PlanPlayMemory(721, c.Width, c.Height, c.Depth, true, 16);
        EXPECT_EQ(memory.RenderBytes, uint64_t(c.Width) * uint64_t(c.Height) * 16);
        EXPECT_EQ(memory.FramesAtOnce, c.FramesAtOnce) << c.Width << "x" << c.Height;
        EXPECT_EQ(memory.FrameBytes, uint64_t(c.Width) * uint64_t(c.Height) * (c.Depth ? 6 : 4));
        EXPECT_LE(uint64_t(memory.FramesAtOnce - 1) * memory.FrameBytes, uint64_t(1) << 30)
            << "frames beyond the one rendered fit in 1 GiB";
        // The sheet is bounded whatever the frames: 8 x 8 tiles of at most 512 x 512 pixels and a
        // thumbnail for each frame being written.
        EXPECT_LE(memory.SheetBytes,
                  uint64_t(8 * 516 + 4) * (8 * 516 + 4) * 4 + uint64_t(c.FramesAtOnce) * (512 * 512 * 4 + 512 * 24));
    }
}

TEST(PlayMemory, ARunLargerThanItsRoomIsRefusedWithBothFigures)
{
    TPlayMemory memory;
    memory.FramesAtOnce = 1;
    memory.FrameBytes = uint64_t(1536) << 20;
    memory.SheetBytes = uint64_t(60) << 20;
    TMemoryRoom room{uint64_t(1100) << 20, "the address-space limit (ulimit -v) leaves only @"};
    try {
        CheckPlayMemory(memory, room, 16384, 16384, true);
        ADD_FAILURE() << "refused";
    } catch (const THostError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "frames of 16384x16384 with depth need 1.6 GiB of memory (1 frame at once, the renderer's own, the "
                  "contact sheet and the file streams), but the address-space limit (ulimit -v) leaves only 1.1 GiB");
    }
    room.Bytes = memory.Total();
    EXPECT_NO_THROW(CheckPlayMemory(memory, room, 16384, 16384, true));
}

TEST(PlayMemory, TheAddressSpaceLimitBoundsTheRoom)
{
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit a test could set";
    const pid_t child = ::fork();
    if (child == 0) {
        // 256 MiB beyond what the process holds now.
        const uint64_t before = MemoryRoom().Bytes;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
        const TMemoryRoom room = MemoryRoom();
        if (room.Bytes > (uint64_t(256) << 20) || room.Bytes < (uint64_t(200) << 20)) ::_exit(11);
        if (room.Bound.find("ulimit -v") == std::string::npos) ::_exit(12);
        ::_exit(before >= room.Bytes ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
