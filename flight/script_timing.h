// The frame rate a script's frames were timed for, kept in the script in a section of its own: the
// dialog keeps sections it does not know when it saves, and reads only "Path Parameters" when it
// loads, so the rate travels with the script through any number of edits.
//
//   [Playback]
//   FramesPerSecond=30
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* PlaybackSection = "Playback";
inline constexpr const char* FramesPerSecondKey = "FramesPerSecond";

// The rate a player uses for a script that records none.
inline constexpr int DefaultFramesPerSecond = 30;
inline constexpr int MaxFramesPerSecond = 1000;

// The rate the script's bytes record, or nothing when they record none. Throws TFlightError naming
// the file and the entry when the entry is not a whole number of 1 to MaxFramesPerSecond.
std::optional<int> RecordedFramesPerSecond(std::string_view bytes, const std::string& fileName);

// The script's bytes with `fps` recorded: the entry replaced where it stands, or the section added
// at the end; every other line stays as it was.
std::string WithRecordedFramesPerSecond(std::string_view bytes, int fps);
