// What the flight commands' tests share: scripts as the dialog saves them, and the one-line refusal
// every command gives.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host_test_support.h"
#include "util/number_text.h"

namespace flight_commands {

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct TFrame {
    double CameraX, CameraY, CameraZ, TargetX, TargetY, TargetZ;
};

// A script as the dialog saves it: parameters of a short flight and the frames given.
inline std::string ScriptText(const std::vector<TFrame>& frames)
{
    std::string text = "[Path Parameters]\nPathType=Flight\nControlPointCount=0\nHeight=500\nMinHeight=0\n"
                       "Speed=Moderate\n[Path Data]\n";
    for (size_t m = 0; m < frames.size(); ++m) {
        const TFrame& f = frames[m];
        text += "FRAME-" + std::to_string(m) + "=" + FormatGeneral(float(f.CameraX)) + ":" +
                FormatGeneral(float(f.CameraY)) + ":" + FormatGeneral(float(f.CameraZ)) + ":" +
                FormatGeneral(float(f.TargetX)) + ":" + FormatGeneral(float(f.TargetY)) + ":" +
                FormatGeneral(float(f.TargetZ)) + ":0:0:0\n";
    }
    return text;
}

inline bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The message is one line, "terrain-host: " and the text.
inline void ExpectOneErrorLine(const THostRun& run, const std::string& part, const std::string& what)
{
    EXPECT_EQ(run.ExitCode, 1) << what;
    EXPECT_EQ(run.Err.rfind("terrain-host: ", 0), 0u) << what << ": " << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << what << ": " << run.Err;
    EXPECT_TRUE(Contains(run.Err, part)) << what << ": " << run.Err;
}

// A flight on the demo terrain's plan view (321 x 241 pixels) whose points bunch at both ends, with
// the frames of an earlier generation: 60 of them.
inline std::string BunchedFlight(const char* pathType = "Flight")
{
    std::string text = std::string("[Notes]\nkept=1\n[Path Parameters]\nPathType=") + pathType +
                       "\nControlPointCount=7\n"
                       "Control Points1=20:900:20\nControl Points2=25:900:22\nControl Points3=30:950:25\n"
                       "Control Points4=150:1200:100\nControl Points5=300:1000:200\nControl Points6=305:900:205\n"
                       "Control Points7=310:900:210\n"
                       "View Points1=20:700:20\nView Points2=25:700:22\nView Points3=30:700:25\n"
                       "View Points4=150:700:100\nView Points5=300:700:200\nView Points6=305:700:205\n"
                       "View Points7=310:700:210\n"
                       "Height=500\nMinHeight=1000\nSpeed=Very Fast\n[Path Data]\n";
    for (int m = 0; m < 60; ++m)
        text += "FRAME-" + std::to_string(m) + "=" + std::to_string(100 * m) + ":0:1000:0:0:0:0:0:0\n";
    return text;
}

inline std::string ParametersOf(const std::string& bytes)
{
    const size_t start = bytes.find("[Path Parameters]");
    return bytes.substr(start, bytes.find("\n[", start) - start);
}

}  // namespace flight_commands
