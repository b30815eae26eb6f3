#include "util/str_stuff.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "util/alloc_seam.h"

namespace {

using namespace std::string_literals;
using Pieces = std::vector<std::string>;

TEST(StrStuff, TrimTextTakesCodesUpTo32FromBothEnds)
{
    EXPECT_EQ(TrimText(" \t\r\n\x01 a b \x1f\x20"), "a b");
    EXPECT_EQ(TrimText("\0x\0"s), "x");
    EXPECT_EQ(TrimText("   "), "");
    EXPECT_EQ(TrimText(""), "");
    EXPECT_EQ(TrimText("\x7f"
                       "a\x21"),
              "\x7f"
              "a\x21");  // 127 and 33 are kept
}

TEST(StrStuff, RemoveCharTakesOutEveryOccurrence)
{
    EXPECT_EQ(RemoveChar("a:b::c:", ':'), "abc");
    EXPECT_EQ(RemoveChar("abc", 'x'), "abc");
    EXPECT_EQ(RemoveChar("\0a\0"s, '\0'), "a");
}

struct SplitCase {
    std::string Text;
    std::string Separator;
    Pieces Expected;
};

TEST(StrStuff, SplitTextTable)
{
    const SplitCase cases[] = {
        {"40:620.5:52", ":", {"40", "620.5", "52"}},
        {" 1.5 : 2 :3", ":", {"1.5", "2", "3"}},
        {"1::2:3", ":", {"1", "2", "3"}},  // empty pieces never reach the list
        {":1:2:", ":", {"1", "2"}},
        {"1:  :2", ":", {"1", "2"}},  // blanks only: empty after trimming
        {"1:2:3:4", ":", {"1", "2", "3", "4"}},
        {"a\a\r\nb:c", ":", {"ab", "c"}},  // BEL, CR and LF anywhere in a piece
        {"", ":", {}},
        {":::", ":", {}},
        {"abc", ":", {"abc"}},
        {" a:b ", "", {"a:b"}},                   // an empty separator is never found
        {"a::b", "::", {"a", ":b"}},              // search goes on one character after the start
        {"a::::b", "::", {"a", ":b"}},            // found at 1, 2 and 3; the last is cut at 4
        {"1:2\0x:3"s, ":", {"1", "2\0x"s, "3"}},  // a NUL byte is no end of text
    };
    for (const SplitCase& c : cases) {
        int reports = 0;
        const auto list = SplitText(c.Text, c.Separator, [&](const std::string&) { ++reports; });
        ASSERT_TRUE(list) << c.Text;
        EXPECT_EQ(*list, c.Expected) << "text '" << c.Text << "' separator '" << c.Separator << "'";
        EXPECT_EQ(reports, 0);
    }
}

TEST(StrStuff, SplitTextReportsEachBufferThatCannotBeHad)
{
    const std::pair<const char*, const char*> cases[] = {
        {"string buffer", "Error Allocating Memory for String Buffer."},
        {"word buffer", "Error Allocating Memory for Word Buffer."},
        {"separator buffer", "Error Allocating Memory for Word Seperator Buffer."},
    };
    for (const auto& [buffer, message] : cases) {
        SetAllocationFailHook([name = buffer](std::string_view what) { return what == name; });
        std::vector<std::string> reports;
        const auto list = SplitText("1:2:3", ":", [&](const std::string& m) { reports.push_back(m); });
        SetAllocationFailHook({});
        EXPECT_FALSE(list) << buffer;
        EXPECT_EQ(reports, std::vector<std::string>{message}) << buffer;
    }
}

}  // namespace
