/*
 * Reads and writes a single INI entry by parsing the whole script into a TIniDocument; writing
 * returns new bytes and leaves the input as it was.
 */
#include "flight/script_timing.h"

#include <charconv>

#include "flight/flight_error.h"
#include "flight/script_codec.h"
#include "util/ini_file.h"

std::optional<int> RecordedFramesPerSecond(std::string_view bytes, const std::string& fileName)
{
    const std::optional<std::string> text = TIniDocument::FromBytes(bytes).Read(PlaybackSection, FramesPerSecondKey);
    if (!text) return std::nullopt;
    int fps = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), fps);
    // from_chars stops at the first character it cannot use, so "30fps" yields 30 but fails the
    // end test. Leading blanks, a plus sign and overflow are errors.
    if (error != std::errc() || end != text->data() + text->size() || fps < 1 || fps > MaxFramesPerSecond)
        throw TFlightError(fileName + ": [" + PlaybackSection + "] " + FramesPerSecondKey + ": " + ShownPiece(*text) +
                           " is not a whole number of 1 to " + std::to_string(MaxFramesPerSecond));
    return fps;
}

std::string WithRecordedFramesPerSecond(std::string_view bytes, int fps)
{
    TIniDocument ini = TIniDocument::FromBytes(bytes);
    ini.Write(PlaybackSection, FramesPerSecondKey, std::to_string(fps));
    return ini.Serialise();
}
