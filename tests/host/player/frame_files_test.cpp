// The player's image files where memory runs out: a frame too large to be had is an error that says
// so, never a crash.
#include "host/player/frame_files.h"

#include <gtest/gtest.h>

#include "host/kit/host_error.h"
#include "support/sanitized_build.h"

namespace {

TEST(FrameFiles, AFrameTooLargeToAllocateIsAnErrorNotACrash)
{
    if (SanitizedBuild) GTEST_SKIP() << "AddressSanitizer ends the process where the allocation would fail";
    TFrameImage image;
    image.Width = 1 << 20;
    image.Height = 1 << 20;  // 4 TiB of colours
    try {
        ColourImage(image);
        ADD_FAILURE() << "an image of 1048576 x 1048576 pixels was had";
    } catch (const THostError& error) {
        EXPECT_EQ(std::string(error.what()), "not enough memory for a frame of 1048576x1048576 pixels (4194304 MiB)");
    }
}

}  // namespace
