// Text from input files in error lines: what a terminal would obey is quoted, what it only prints is kept.
#include "util/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TShownCase {
    const char* What;
    // A std::string rather than a C string, so that a case can carry a NUL byte inside its text.
    std::string Text;
    std::string Shown;
    // The limit passed to ShownText. Cases that leave it out get npos, which no text here reaches,
    // so they test the quoting alone.
    size_t Characters = std::string_view::npos;
};

// Octal escapes keep each case one literal: "\2332J" is the byte 0x9B and "2J".
TEST(ShownText, QuotesWhatATerminalWouldObeyKeepsTheRestAndCutsAfterWholeCharacters)
{
    const TShownCase cases[] = {
        {"plain text", "FRAME-7", "FRAME-7"},
        {"an escape sequence that retitles and clears", "\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"NUL, tab, line breaks and the last C0", std::string("a\0b\tc\r\nd\x1f", 9), "a\\x00b\\x09c\\x0D\\x0Ad\\x1F"},
        {"DEL", "x\x7fy", "x\\x7Fy"},
        {"C1 controls in UTF-8 (CSI, the first and the last)", "\302\2332J\302\200\302\237", "\\u009B2J\\u0080\\u009F"},
        {"the first character after C1 is kept", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        {"two, three and four byte characters", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"a raw C1 byte, which a Latin-1 terminal obeys", "\2332J", "\\x9B2J"},
        {"stray continuation bytes", "\x80\xbf", "\\x80\\xBF"},
        {"an overlong form of ESC", "\xc0\x9b", "\\xC0\\x9B"},
        {"a lead byte without its continuation", "\342\202a", "\\xE2\\x82a"},
        {"an encoded surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a character cut at the end of the text", "a\xf0\x9f\x98", "a\\xF0\\x9F\\x98"},
        {"as many characters as the limit", "abc", "abc", 3},
        {"one more than the limit", "abcd", "abc...", 3},
        {"two-byte characters count one each", "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", "\xc3\xa4\xc3\xa4\xc3\xa4...", 3},
        {"a quoted control counts one", "\x1b\x1b\x1b\x1b", "\\x1B\\x1B...", 2},
        {"a quoted C1 control counts one", "\xc2\x9b\xc2\x9b", "\\u009B...", 1},
        {"nothing of nothing", "", "", 0},
        {"nothing of something", "a", "...", 0},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports every failing row, each by its What.
    for (const TShownCase& c : cases) EXPECT_EQ(ShownText(c.Text, c.Characters), c.Shown) << c.What;
}

}  // namespace
