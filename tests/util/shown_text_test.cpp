// Text from input files in error lines: what a terminal would obey is quoted, what it only prints is kept.
#include "util/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TShownCase {
    const char* What;
    std::string Text;
    std::string Shown;
};

TEST(ShownText, QuotesWhatATerminalWouldObeyAndKeepsTheRest)
{
    const TShownCase cases[] = {
        {"plain text", "FRAME-7", "FRAME-7"},
        {"an escape sequence that retitles and clears", "\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"NUL, tab, line breaks and the last C0", std::string("a\0b\tc\r\nd\x1f", 9), "a\\x00b\\x09c\\x0D\\x0Ad\\x1F"},
        {"DEL", "x\x7fy", "x\\x7Fy"},
        {"C1 controls in UTF-8 (CSI, the first and the last)",
         "\xc2\x9b"
         "2J\xc2\x80\xc2\x9f",
         "\\u009B2J\\u0080\\u009F"},
        {"the first character after C1 is kept", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        {"two, three and four byte characters", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"a raw C1 byte, which a Latin-1 terminal obeys",
         "\x9b"
         "2J",
         "\\x9B2J"},
        {"stray continuation bytes", "\x80\xbf", "\\x80\\xBF"},
        {"an overlong form of ESC", "\xc0\x9b", "\\xC0\\x9B"},
        {"a lead byte without its continuation",
         "\xe2\x82"
         "a",
         "\\xE2\\x82a"},
        {"an encoded surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a character cut at the end of the text", "a\xf0\x9f\x98", "a\\xF0\\x9F\\x98"},
    };
    for (const TShownCase& c : cases) EXPECT_EQ(ShownText(c.Text), c.Shown) << c.What;
}

TEST(ShownText, CutsAfterWholeCharactersEachQuotedByteCountingOne)
{
    EXPECT_EQ(ShownText("abc", 3), "abc");
    EXPECT_EQ(ShownText("abcd", 3), "abc...");
    EXPECT_EQ(ShownText("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 3), "\xc3\xa4\xc3\xa4\xc3\xa4...");
    EXPECT_EQ(ShownText("\x1b\x1b\x1b\x1b", 2), "\\x1B\\x1B...");
    EXPECT_EQ(ShownText("\xc2\x9b\xc2\x9b", 1), "\\u009B...");
    EXPECT_EQ(ShownText("", 0), "");
    EXPECT_EQ(ShownText("a", 0), "...");
}

}  // namespace
