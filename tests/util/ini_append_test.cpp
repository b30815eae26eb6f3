// Appending a whole section gives the very bytes that writing its entries one by one gives.
#include <gtest/gtest.h>
#include <string>

#include "util/ini_file.h"

namespace {

struct AppendCase {
    const char* What;
    std::string Document;
    std::string Section;
    TIniDocument::TEntries Entries;
};

TEST(IniAppendSection, GivesTheBytesOfOneWritePerEntry)
{
    const TIniDocument::TEntries frames = {{"FRAME-0", "1:2:3"}, {"FRAME-1", "4:5:6"}, {"FRAME-2", "7:8:9"}};
    // Several cases are ones where adding lines blindly at the end would go wrong. With [path
    // data] already there, FRAME-1 is replaced in place and the other two frames go in after X=1,
    // before [Other]. With no entries nothing is written, so not even a header may appear.
    const AppendCase cases[] = {
        {"empty document", "", "Path Data", frames},
        {"after other sections", "[Path Parameters]\nA=1\n; note\n\n[Other]\nB=2\n", "Path Data", frames},
        {"last line without its end", "[Other]\nB=2", "Path Data", frames},
        {"CRLF document", "[Other]\r\nB=2\r\n", "Path Data", frames},
        {"section already there", "[path data]\nFRAME-1=old\nX=1\n[Other]\n", "Path Data", frames},
        {"a key twice", "", "S", {{"K", "1"}, {"k", "2"}, {"L", "3"}}},
        {"keys with blanks and line breaks", "", "S", {{" K ", "1"}, {"K", "2"}, {"L\r\n", "3\n4"}}},
        {"a line that is no entry", "", "S", {{"A", "1"}, {";B", "2"}, {"C", "3"}}},
        {"an empty key", "", "S", {{"A", "1"}, {"", "2"}, {"C", "3"}}},
        {"an entry that reads as a header", "", "S", {{"A", "1"}, {"[S]", "2"}, {"C", "3"}}},
        {"a section name that reads back otherwise", "", " S]x ", frames},
        {"no entries", "[Other]\nB=2\n", "S", {}},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.What);
        TIniDocument appended = TIniDocument::FromBytes(c.Document);
        TIniDocument written = TIniDocument::FromBytes(c.Document);
        appended.AppendSection(c.Section, c.Entries);
        // Builds the reference result. Write matches names without regard to case, so for K=1,
        // k=2, L=3 the second entry replaces the first and the section holds k=2 and L=3;
        // AppendSection has to arrive at the same lines.
        for (const auto& [key, value] : c.Entries) written.Write(c.Section, key, value);
        EXPECT_EQ(appended.Serialise(), written.Serialise());
    }
}

TEST(IniAppendSection, AppendsHeaderAndEntriesAtTheEnd)
{
    // The last line lacks its end, which must be supplied before the header, or [Path Data] would
    // become part of B's value.
    TIniDocument doc = TIniDocument::FromBytes("[Other]\r\nB=2");
    doc.AppendSection("Path Data", {{"FRAME-0", "1:2"}, {"FRAME-1", "3:4"}});
    EXPECT_EQ(doc.Serialise(), "[Other]\r\nB=2\r\n[Path Data]\r\nFRAME-0=1:2\r\nFRAME-1=3:4\r\n");
}

}  // namespace
