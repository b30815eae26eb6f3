// A command line read by its table: values, flags, positional arguments, --help and the host's
// messages; and the usage text's layout that the same table writes.
#include "host/kit/option_table.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

enum class TShade { Light, Dark };

// A group of options kept in a struct of its own, to test that rows written for it can be used in
// a larger table.
struct TPart {
    int Count = 0;
};

// The initial values are what a command line without options must leave behind.
struct TOptions {
    std::vector<std::string> Files;
    std::string Out;
    // Optional, so that "not given" differs from every number.
    std::optional<double> Scale;
    TShade Shade = TShade::Light;
    bool Quiet = false;
    TPart Part;
    // No row of the table below sets this; the parser does it itself on --help or -h.
    bool Help = false;
};

// One table shared by the tests. It is handed out as const, so a test that needs a variant changes
// a copy.
const TCommandLine<TOptions>& Line()
{
    using TRow = TOptionRow<TOptions>;
    // These rows know only TPart. PartRows ties them to TOptions::Part, so --count=7 ends up in
    // options.Part.Count.
    static const TOptionTable<TPart> partRows = {
        TOptionRow<TPart>{"--count", "N", "how many", WholeNumberInto(&TPart::Count)}};
    // The order of the rows is also their order in the usage text. The function at the end
    // receives each positional argument.
    static const TCommandLine<TOptions> line{
        Joined<TOptions>({
            {TRow{"--out", "FILE", "where it goes", ValueInto(&TOptions::Out)},
             TRow{"--scale", "S", "how large", NumberInto(&TOptions::Scale)},
             TRow{"--shade", "NAME", "light or dark",
                  ChoiceInto(&TOptions::Shade, {{"light", TShade::Light}, {"dark", TShade::Dark}})},
             TRow{"--quiet", "", "say nothing", FlagInto(&TOptions::Quiet), "-q"}},
            PartRows(&TOptions::Part, partRows),
        }),
        [](TOptions& options, const std::string& file) { options.Files.push_back(file); }};
    return line;
}

// Gives the message of the refusal, or an empty string if the line was read. Only THostError is
// caught, so an exception of another type fails the test.
std::string ErrorOf(const TCommandLine<TOptions>& line, const std::vector<std::string>& arguments)
{
    try {
        ParseCommandLine(line, arguments);
    } catch (const THostError& error) {
        return error.what();
    }
    return "";
}

TEST(OptionTable, ReadsEachRowIntoItsField)
{
    // Mixes both ways to give a value, as the next argument and after an equals sign. A lone "-"
    // is no option and is kept as a positional argument, in order with the other file.
    const TOptions options = ParseCommandLine(
        Line(), {"a.srp", "--out", "x.csv", "--scale=2.5", "-", "--shade", "dark", "--quiet", "--count=7"});
    EXPECT_EQ(options.Files, (std::vector<std::string>{"a.srp", "-"}));
    EXPECT_EQ(options.Out, "x.csv");
    EXPECT_EQ(options.Scale, 2.5);
    EXPECT_EQ(options.Shade, TShade::Dark);
    EXPECT_TRUE(options.Quiet);
    EXPECT_EQ(options.Part.Count, 7) << "a part's rows read into the part";
    EXPECT_FALSE(options.Help);

    const TOptions none = ParseCommandLine(Line(), {});
    EXPECT_TRUE(none.Out.empty());
    EXPECT_FALSE(none.Scale);
    EXPECT_EQ(none.Shade, TShade::Light);
    EXPECT_FALSE(none.Quiet);

    EXPECT_TRUE(ParseCommandLine(Line(), {"-q"}).Quiet) << "a row's short name reads as its long one";
    EXPECT_EQ(ErrorOf(Line(), {"-q=1"}), "unknown option '-q=1' (see --help)") << "a short name has no =value";
}

TEST(OptionTable, RefusesWhatNoRowTakesWithTheHostsMessages)
{
    // The value names are case-sensitive, as "Dark" shows. A short name with =value is looked up
    // whole, so "-h=1" is an unknown option and not a help request with a value, unlike
    // "--help=yes".
    const struct {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (see --help)"},
        {{"-x"}, "unknown option '-x' (see --help)"},
        {{"-h=1"}, "unknown option '-h=1' (see --help)"},
        {{"--out"}, "--out needs a value"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--scale", "big"}, "--scale needs a number, not 'big'"},
        {{"--count", "0"}, "--count needs a whole number of at least 1, not '0'"},
        {{"--shade", "Dark"}, "--shade needs light or dark, not 'Dark'"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(Line(), c.Arguments), c.Message) << c.Arguments[0];

    TCommandLine<TOptions> noPositional = Line();
    // Without a function for positional arguments they are refused. The --quiet before it is still
    // accepted, so the message is about a.srp.
    noPositional.Positional = nullptr;
    EXPECT_EQ(ErrorOf(noPositional, {"--quiet", "a.srp"}), "unexpected argument 'a.srp' (see --help)");
}

TEST(OptionTable, HelpEndsTheReading)
{
    for (const char* help : {"--help", "-h"}) {
        // Reading stops at the help option, so neither the unknown --bogus nor the --out without a
        // value is reported.
        const TOptions options = ParseCommandLine(Line(), {"--quiet", help, "--bogus", "--out"});
        EXPECT_TRUE(options.Help) << help;
        EXPECT_TRUE(options.Quiet) << "what comes before is read";
    }
    // In the opposite order the error is met first and help does not hide it.
    EXPECT_EQ(ErrorOf(Line(), {"--bogus", "--help"}), "unknown option '--bogus' (see --help)");
}

TEST(OptionTable, UsageListsTheRowsInTwoColumnsThenHelp)
{
    // Terms are indented by 2 and padded to 20 characters, so texts start after 22: "--out FILE"
    // has 10 characters and gets 10 spaces. The --help line is added after the rows, though the
    // table has no row for it.
    EXPECT_EQ(OptionsUsage(Line()), "  --out FILE          where it goes\n"
                                    "  --scale S           how large\n"
                                    "  --shade NAME        light or dark\n"
                                    "  -q, --quiet         say nothing\n"
                                    "  --count N           how many\n"
                                    "  --help              show this text\n");
    // A term of 20 characters or more keeps two spaces before its text; further lines of the text
    // start in the text's column.
    EXPECT_EQ(UsageLine("--close-when-shown", "a\nb"), "  --close-when-shown  a\n                      b\n");
    // The term has 22 characters, too many for its column, so the text starts after 2 + 22 + 2 =
    // 26 characters instead of 22.
    EXPECT_EQ(UsageLine("--a-very-long-option X", "text"), "  --a-very-long-option X  text\n");
    // A text that starts with a line break starts below its term, in its column.
    EXPECT_EQ(UsageLine("--a-very-long-option X", "\ntext\nmore"),
              "  --a-very-long-option X\n                      text\n                      more\n");
}

TEST(OptionTable, ListsAndParagraphs)
{
    // The last two names are joined by "or" without a comma; a single name stands unchanged.
    EXPECT_EQ(ListedWithOr({"csv"}), "csv");
    EXPECT_EQ(ListedWithOr({"fill", "lowest"}), "fill or lowest");
    EXPECT_EQ(ListedWithOr({"a", "b", "c"}), "a, b or c");

    // Lines as long as they may be, broken between words; a word longer than the width stands alone.
    EXPECT_EQ(Wrapped("one two three four", 13), "one two three\nfour\n");
    // "one two three" has 13 characters, one too many here, so "three" moves down and "three four"
    // fits with 10.
    EXPECT_EQ(Wrapped("one two three four", 12), "one two\nthree four\n");
    // Now "three four" is too long by one character and is broken as well.
    EXPECT_EQ(Wrapped("one two three four", 9), "one two\nthree\nfour\n");
    EXPECT_EQ(Wrapped("tiny enormousword x", 5), "tiny\nenormousword\nx\n");
    // Several spaces between words shrink to one.
    EXPECT_EQ(Wrapped("a  b", 10), "a b\n");
    // Empty text gives no line at all, not an empty one.
    EXPECT_EQ(Wrapped("", 10), "");
}

}  // namespace
