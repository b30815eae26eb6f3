// A process locale that writes a decimal comma, for the cases that show a number's text does not
// depend on it.
#pragma once

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Sets LC_NUMERIC to de_DE.UTF-8: the installed one, or one compiled for the tests from the
// machine's locale sources. False when neither can be had.
inline bool UseDecimalCommaLocale()
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        const std::string folder = ::testing::TempDir() + "corvane-locales";
        const std::string command =
            "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) setenv("LOCPATH", folder.c_str(), 1);
    }
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}
