// The look a resumed run compares its frames by: every option that changes how a frame looks changes
// it, so that no frame of another look is kept.
#include <gtest/gtest.h>
#include <set>

#include "host/player/play_options.h"
#include "host/player/play_record.h"
#include "host_test_support.h"
#include "play_scripts.h"

namespace {

TEST(PlayLookHash, EveryOptionOfTheLookChangesIt)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(2));
    WriteText(dir.File("a.txt"), "0 10 20 30\n");
    WriteText(dir.File("b.txt"), "0 10 20 31\n");
    WriteText(dir.File("around.tif"), "not read here");
    const std::vector<std::vector<std::string>> looks = {
        {},
        {"--sky", "flat"},
        {"--no-occlusion"},
        {"--flat-earth"},
        {"--colours", "natural"},
        {"--colours", dir.File("a.txt")},
        {"--colours", dir.File("b.txt")},
        {"--surround", dir.File("around.tif")},
        {"--no-shadows"},
        {"--haze", "2"},
    };
    std::set<uint64_t> hashes;
    for (const auto& look : looks) {
        std::vector<std::string> arguments = {dir.File("flight.srp"), "--out", dir.File("out")};
        arguments.insert(arguments.end(), look.begin(), look.end());
        std::string bytes;
        hashes.insert(LookHash(ParsePlayOptions(arguments, bytes)));
    }
    EXPECT_EQ(hashes.size(), looks.size()) << "two looks share a hash";
}

}  // namespace
