#include "util/number_text.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "support/decimal_comma_locale.h"

namespace {

struct FormatCase {
    double Value;
    const char* Expected;
};

// Expected texts worked out with exact decimal arithmetic (round half up at the 16th digit).
const FormatCase FormatCases[] = {
    {0.0, "0"},
    {320.0, "320"},
    {620.5, "620.5"},
    {-1.0, "-1"},
    {-230.125, "-230.125"},
    {0.5, "0.5"},
    {0.1f, "0.100000001490116"},
    {123.4f, "123.400001525879"},
    {0.001f, "0.00100000004749745"},
    {0x1p-13, "0.0001220703125"},  // e = -3: still fixed
    {0x1p-14, "6.103515625E-5"},   // e = -4: scientific
    {0x1p50, "1.12589990684262E15"},
    {999999999999999.0, "999999999999999"},  // e = 15: fixed
    {1e15, "1E15"},
    {12345678.9f, "12345679"},
    {FLT_TRUE_MIN, "1.40129846432482E-45"},
    {3.4e38f, "3.39999995214436E38"},
    // Ties on the exact expansion round up, where round-half-even would go down.
    {2048.000244140625, "2048.00024414063"},
    {-2048.000244140625, "-2048.00024414063"},
    {999999999999999.5, "1E15"},  // the carry reaches a new leading digit
    {2048.000732421875, "2048.00073242188"},
};

TEST(NumberText, GeneralFormatTable)
{
    for (const FormatCase& c : FormatCases) EXPECT_EQ(FormatGeneral(c.Value), c.Expected) << "value " << c.Value;
}

TEST(NumberText, TiesDifferFromPrintfRoundingToEven)
{
    // The reason for our own formatter: printf rounds this tie to the even digit.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", 2048.000244140625);
    EXPECT_STREQ(buffer, "2048.00024414062");
    EXPECT_EQ(FormatGeneral(2048.000244140625), "2048.00024414063");
}

TEST(NumberText, ExactDecimalExpansion)
{
    const TDecimalExpansion x = ExactDecimal(0.1f);
    EXPECT_FALSE(x.Negative);
    EXPECT_EQ(x.Digits, "100000001490116119384765625");
    EXPECT_EQ(x.Exponent, 0);

    const TDecimalExpansion y = ExactDecimal(-1536.0);
    EXPECT_TRUE(y.Negative);
    EXPECT_EQ(y.Digits, "1536");
    EXPECT_EQ(y.Exponent, 4);
}

TEST(NumberText, IndependentOfTheProcessLocale)
{
    if (!UseDecimalCommaLocale()) GTEST_SKIP() << "no de_DE locale can be had on this machine";
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 620.5);
    ASSERT_STREQ(printed, "620,5") << "the locale writes a decimal comma";
    EXPECT_EQ(FormatGeneral(620.5), "620.5");
    EXPECT_EQ(ReadDecimal("620.5"), 620.5f);
    std::setlocale(LC_NUMERIC, "C");
}

struct DecimalCase {
    const char* Text;
    std::optional<float> Expected;
};

const DecimalCase DecimalCases[] = {
    {"1.5", 1.5f},
    {"  -2.25  ", -2.25f},
    {"+3", 3.0f},
    {"620,5", 620.5f},  // as written under a locale with a decimal comma
    {".5", 0.5f},
    {"5.", 5.0f},
    {"1e3", 1000.0f},
    {"1.5E-2", 0.015f},
    {"2.5e+1", 25.0f},
    {"123.400001525879", 123.4f},  // back to the same single
    {"0.100000001490116", 0.1f},
    {"2048.00024414063", 2048.000244140625f},
    {"1e-50", 0.0f},  // below every single: the nearest is zero
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1,2.3", std::nullopt},
    {"1e", std::nullopt},
    {"e5", std::nullopt},
    {"12a", std::nullopt},
    {"1 2", std::nullopt},
    {"0x10", std::nullopt},
    {"nan", std::nullopt},
    {"inf", std::nullopt},
    {"1e39", std::nullopt},  // beyond the largest single
};

TEST(NumberText, ReadDecimalTable)
{
    for (const DecimalCase& c : DecimalCases) {
        const auto value = ReadDecimal(c.Text);
        ASSERT_EQ(value.has_value(), c.Expected.has_value()) << "text '" << c.Text << "'";
        if (value) {
            EXPECT_EQ(*value, *c.Expected) << "text '" << c.Text << "'";
        }
    }
}

struct IntegerCase {
    const char* Text;
    int32_t Expected;
};

const IntegerCase IntegerCases[] = {
    {"500", 500},
    {"  42", 42},
    {"-17", -17},
    {"+8", 8},
    {"0", 0},
    {"12000", 12000},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"$1F4", 500},
    {"x1f4", 500},
    {"X1F4", 500},
    {"0x1F4", 500},
    {"0X1f4", 500},
    {"$FFFFFFFF", -1},  // a 32-bit pattern
    {"0x80000000", INT32_MIN},
    {"2147483648", 77},  // outside the signed range: the fallback
    {"-2147483649", 77},
    {"$123456789", 77},  // nine hex digits
    {"$", 77},
    {"0x", 77},
    {"0xG", 77},
    {"500.5", 77},
    {"5e2", 77},
    {"500 ", 77},
    {"500a", 77},
    {"", 77},
    {"-", 77},
    {"--5", 77},
    {"-$10", 77},
};

TEST(NumberText, ReadIntegerTable)
{
    for (const IntegerCase& c : IntegerCases)
        EXPECT_EQ(ReadInteger(c.Text, 77), c.Expected) << "text '" << c.Text << "'";
}

}  // namespace
