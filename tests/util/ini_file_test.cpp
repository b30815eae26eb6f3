/*
 * Checks how INI text is looked up, edited and written back by TIniDocument. A test starts from
 * given bytes or an empty document, may edit it, and then compares single lookups or the whole
 * serialised text, where a change to a line that should have stayed would show as well. Together
 * the tests fix that names match without regard to case, that untouched lines keep their bytes,
 * and that new lines take the document's own line end. Everything happens in memory.
 */
#include "util/ini_file.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(IniFile, ReadsNamesWithoutRegardToCaseAndTrimsValues)
{
    const auto doc = TIniDocument::FromBytes("; leading comment\n"
                                             "[Path Parameters]\n"
                                             "  PathType =  Flight  \n"
                                             "Empty=\n"
                                             "no equals sign here\n"
                                             "Speed=a=b\n"
                                             "[Other]\n"
                                             "PathType=Other\n");
    EXPECT_EQ(doc.Read("path parameters", "PATHTYPE"), "Flight");
    EXPECT_EQ(doc.Read("Path Parameters", "Empty"), "");  // present, empty
    EXPECT_EQ(doc.Read("Path Parameters", "Missing"), std::nullopt);
    EXPECT_EQ(doc.ReadString("Path Parameters", "Missing", "Moderate"), "Moderate");
    // The default stands in for a missing key only; a key with nothing after its equals sign gives
    // empty text.
    EXPECT_EQ(doc.ReadString("Path Parameters", "Empty", "Moderate"), "");
    // The first equals sign ends the key, and later ones belong to the value.
    EXPECT_EQ(doc.Read("Path Parameters", "Speed"), "a=b");
    EXPECT_EQ(doc.Read("Other", "PathType"), "Other");
    EXPECT_EQ(doc.Read("Nowhere", "PathType"), std::nullopt);
    EXPECT_EQ(doc.Read("Path Parameters", "no equals sign here"), std::nullopt);
}

TEST(IniFile, CrlfLinesReadWithoutTheirCarriageReturn)
{
    const auto doc = TIniDocument::FromBytes("[A]\r\nKey=Value\r\nLast=1");
    EXPECT_EQ(doc.Read("A", "Key"), "Value");
    EXPECT_EQ(doc.Read("A", "Last"), "1");
}

TEST(IniFile, UntouchedLinesSerialiseByteForByte)
{
    // The s suffix keeps the full length. As a plain C string the text would end at the \0, and
    // the bytes after it would go untested.
    const std::string bytes = "; comment\r\n\r\n[Keep]\r\nx = 1 \r\n  odd line\n[Path Data]\nFRAME-0=1\n\xff\0bytes"s;
    EXPECT_EQ(TIniDocument::FromBytes(bytes).Serialise(), bytes);
}

TEST(IniFile, EraseSectionRemovesEveryBlockOfIt)
{
    auto doc = TIniDocument::FromBytes("[A]\na=1\n[b]\nx=1\n; inside b\n[C]\nc=1\n[B]\ny=2\n");
    // A block runs from its header to the next one, so the comment inside [b] goes with it.
    doc.EraseSection("B");
    EXPECT_EQ(doc.Serialise(), "[A]\na=1\n[C]\nc=1\n");
}

TEST(IniFile, WriteReplacesInPlaceAppendsInSectionOrAddsASectionAtTheEnd)
{
    auto doc = TIniDocument::FromBytes("[A]\r\nk=1\r\n; note\r\nj=2\r\n\r\n[Z]\r\nz=0");
    doc.Write("a", "K", "10");     // in place, keeping the line's position
    doc.Write("A", "new", "3");    // after the section's last entry, before the blank line
    doc.Write("Fresh", "f", "4");  // a new section at the end, with the file's line end
    EXPECT_EQ(doc.Serialise(), "[A]\r\nK=10\r\n; note\r\nj=2\r\nnew=3\r\n\r\n[Z]\r\nz=0\r\n[Fresh]\r\nf=4\r\n");
}

TEST(IniFile, WriteToAnEmptyDocumentUsesLf)
{
    TIniDocument doc;
    doc.Write("S", "k", "v");
    EXPECT_EQ(doc.Serialise(), "[S]\nk=v\n");
}

TEST(IniFile, LineBreaksNeverReachTheFileFromAValue)
{
    TIniDocument doc;
    doc.Write("Path Parameters", "Speed", "Fast\r\n[Path Data]\nFRAME-0=1");
    EXPECT_EQ(doc.Serialise(), "[Path Parameters]\nSpeed=Fast[Path Data]FRAME-0=1\n");
    const auto reread = TIniDocument::FromBytes(doc.Serialise());
    // Had the line breaks been kept, the value would have opened a section of its own with this
    // entry.
    EXPECT_EQ(reread.Read("Path Data", "FRAME-0"), std::nullopt);
}

TEST(IniFile, LoneCrEndsALineAndAUtf8MarkIsNoPartOfTheFirstLine)
{
    // Mixes lone CR, CRLF and LF. The two CRs after j=2 are two line ends with an empty line
    // between them.
    const std::string bytes = "\xEF\xBB\xBF[A]\rk=1\r\n[B]\nj=2\r\rlast=3\r"s;
    auto doc = TIniDocument::FromBytes(bytes);
    EXPECT_EQ(doc.Read("A", "k"), "1");
    EXPECT_EQ(doc.Read("B", "j"), "2");
    EXPECT_EQ(doc.Read("B", "last"), "3");
    EXPECT_EQ(doc.Serialise(), bytes);  // every line end and the mark as they were
    doc.Write("C", "c", "4");           // new lines take the first line's end
    EXPECT_EQ(doc.Serialise(), bytes + "[C]\rc=4\r");
}

TEST(IniFile, EraseSectionKeepsEverythingBetweenManyBlocksOfIt)
{
    std::string bytes = "; head\n", kept = "; head\n";
    // Each erased block is followed by one that stays, and kept collects just the latter.
    for (int i = 0; i < 1000; ++i) {
        bytes += "[Path Data]\nFRAME-0=" + std::to_string(i) + "\n[Keep" + std::to_string(i) + "]\nk=1\n";
        kept += "[Keep" + std::to_string(i) + "]\nk=1\n";
    }
    auto doc = TIniDocument::FromBytes(bytes);
    doc.EraseSection("path data");
    EXPECT_EQ(doc.Serialise(), kept);
}

TEST(IniFile, SectionEntriesAreTheFirstBlocksEntriesAsReadFindsThem)
{
    const auto doc = TIniDocument::FromBytes("[S]\n a = 1 \n; note\nfree\nb=\n[T]\nc=3\n[s]\nd=4\n");
    // Unlike EraseSection, this stops at the first block, so d=4 from the second is left out.
    EXPECT_EQ(doc.SectionEntries("s"), (TIniDocument::TEntries{{"a", "1"}, {"b", ""}}));
    EXPECT_EQ(doc.SectionEntries("none"), TIniDocument::TEntries{});
}

}  // namespace
