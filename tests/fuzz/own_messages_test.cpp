// The harness's matcher of the system's own messages, on every kind of message and on long ones.
#include "fuzz/own_messages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(OwnMessages, TellsTheSystemsMessagesFromOthers)
{
    // The longest piece a quote may hold: with "..." after it the matcher strips the dots and
    // counts 40, while one more "a" makes 41 and fails.
    const std::string forty(40, 'a');
    // The s suffix on the '8\0007' case keeps its NUL byte; a plain literal would end there when
    // made into a string. Numbers are matched by form, not value, so -7 passes as "above the
    // limit", but "is below 0" demands a minus sign.
    const std::pair<std::string, bool> cases[] = {
        {"Invalid Path", true},
        {"Invalid Path ", false},
        {"'x5' is not a valid floating point value", true},
        {"'' is not a valid floating point value", true},
        {"'8\0007' is not a valid floating point value"s, true},
        {"'" + forty + "...' is not a valid floating point value", true},
        {"'" + forty + "a' is not a valid floating point value", false},  // a piece quoted beyond 40 characters
        {"'a\nb' is not a valid floating point value", false},
        {"x5 is not a valid floating point value", false},
        {"'1:2' holds fewer than three numbers X:Y:Z", true},
        {"'ControlPointCount' 40 is above the limit of 32 points", true},
        {"'ControlPointCount' -7 is above the limit of 32 points", true},
        {"'ControlPointCount' 4x0 is above the limit of 32 points", false},
        {"'ControlPointCount' -3 is below 0", true},
        {"'ControlPointCount' 3 is below 0", false},
        {"Unable to write to /tmp/a b.srp", true},
        {"Unable to write to ", false},
        {"Unable to read /tmp/x.srp", true},
        {"Error Allocating Memory for Word Seperator Buffer.", true},
        {"Error Allocating Memory for Other Buffer.", false},
        {"Cannot allocate memory for animation script", true},
        {"The script is UTF-16 text: save it as UTF-8 and load it again", true},
        {"Permission denied", false},
        {"", false},
    };
    // EXPECT lets the remaining cases run after a mismatch, and PrintToString escapes the NUL and
    // line break in the failure text.
    for (const auto& [text, own] : cases) EXPECT_EQ(IsOwnMessage(text), own) << testing::PrintToString(text);
}

TEST(OwnMessages, LongMessagesAreMatchedWithoutExhaustingTheStack)
{
    // Ten megabytes: a matcher that recursed per character would overflow the stack here.
    const std::string name(10u << 20, 'n');
    EXPECT_TRUE(IsOwnMessage("Unable to write to /" + name));
    // Prefix and tail both match here, so the scan counts all 10,485,760 characters of the piece
    // before the limit of 40 rejects it.
    EXPECT_FALSE(IsOwnMessage("'" + name + "' is not a valid floating point value"));
}

}  // namespace
