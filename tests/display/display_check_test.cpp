// The platform Qt is to start on, chosen from the environment before any application exists: the
// platforms QT_QPA_PLATFORM lists in order, else the session's, the first that is installed and whose
// display answers; and why none could start. Every case needs no display: those that would connect
// to one name none that exists.
#include "display/display_check.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// The variables ChoosePlatform reads, set as a case gives them (unset when it does not name them) and
// put back as they were at the end.
class TEnvironment {
public:
    explicit TEnvironment(const std::map<std::string, std::string>& values)
    {
        for (const char* name : Names) {
            if (const char* value = std::getenv(name); value != nullptr) FKept[name] = value;
            const auto given = values.find(name);
            if (given == values.end())
                ::unsetenv(name);
            else
                ::setenv(name, given->second.c_str(), 1);
        }
    }
    ~TEnvironment()
    {
        for (const char* name : Names) {
            const auto kept = FKept.find(name);
            if (kept == FKept.end())
                ::unsetenv(name);
            else
                ::setenv(name, kept->second.c_str(), 1);
        }
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    static constexpr const char* Names[] = {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "DISPLAY",
                                            "WAYLAND_DISPLAY", "WAYLAND_SOCKET",   "QT_QPA_FB_DRM"};
    std::map<std::string, std::string> FKept;
};

struct TCase {
    const char* What;
    std::map<std::string, std::string> Environment;
    std::string Platform;  // empty: none can start
    std::string Why;       // a part of the reason given when none can
};

TEST(DisplayCheck, ThePlatformIsTheFirstOfTheEnvironmentsListThatCanStart)
{
    const TCase cases[] = {
        {"named", {{"QT_QPA_PLATFORM", "offscreen"}}, "offscreen", ""},
        {"named in capitals", {{"QT_QPA_PLATFORM", "OFFSCREEN"}}, "OFFSCREEN", ""},
        {"with nothing to connect to", {{"QT_QPA_PLATFORM", "minimal"}}, "minimal", ""},
        {"not installed, then one that is", {{"QT_QPA_PLATFORM", "nosuch;offscreen"}}, "offscreen", ""},
        {"not installed", {{"QT_QPA_PLATFORM", "nosuch"}}, "", "no Qt platform plug-in 'nosuch' is installed"},
        {"X without a display, then offscreen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, "offscreen", ""},
        {"a frame buffer that is not there",
         {{"QT_QPA_PLATFORM", "linuxfb:fb=/nonexistent/fb9"}},
         "",
         "no frame buffer device at /nonexistent/fb9"},
        {"no session at all", {}, "", "no X display (DISPLAY is not set)"},
        {"a Wayland session whose compositor is not there",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "/nonexistent/wayland-9"}},
         "",
         "no Wayland compositor answers on '/nonexistent/wayland-9'; no X display (DISPLAY is not set)"},
        {"an X session that names a Wayland display too",
         {{"WAYLAND_DISPLAY", "/nonexistent/wayland-9"}},
         "",
         "no X display (DISPLAY is not set); no Wayland compositor answers on '/nonexistent/wayland-9'"},
    };
    for (const TCase& c : cases) {
        const TEnvironment environment(c.Environment);
        const TPlatformChoice choice = ChoosePlatform();
        EXPECT_EQ(choice.Platform, c.Platform) << c.What << ": " << choice.Why;
        EXPECT_EQ(choice.Usable(), !c.Platform.empty()) << c.What;
        if (c.Platform.empty())
            EXPECT_NE(choice.Why.find(c.Why), std::string::npos) << c.What << ": " << choice.Why;
        else
            EXPECT_EQ(choice.Why, "") << c.What;
        // Only a platform that connects to a display server has offscreen behind it.
        EXPECT_EQ(choice.Fallback, "") << c.What;
        EXPECT_EQ(choice.QtPlatforms(), c.Platform) << c.What;
    }
}

}  // namespace
