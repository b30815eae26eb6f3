// The animation script format as pure functions: a path and its frames to the bytes of a script, and
// the bytes of a script to the path it holds or the first reason it holds none. No files, no window,
// no messages shown: the caller reads and writes the file and tells the user.
//
// A script is an INI text of two sections: "Path Parameters" (PathType, ControlPointCount, the
// entries "Control Points<n>" and "View Points<n>" as X:Y:Z, Height, MinHeight, Speed) and
// "Path Data" (FRAME-0, FRAME-1, ... as nine numbers joined by ":", the last three always 0).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "flight/path_records.h"
#include "flight/speeds.h"

// What "Path Parameters" holds: the path and the dialog's three settings.
struct TScriptPath {
    int32_t PathType = ptFlight;  // ptFlight, ptOutPanorama or ptInPanorama; another value writes no "PathType"
    int32_t PointCount = 0;       // pairs in use, 0..32; points beyond it are neither written nor read
    std::array<TPathPoint, MaxPathPoints> ControlPoints{};  // [n - 1] is the entry "Control Points<n>"
    std::array<TPathPoint, MaxPathPoints> ViewPoints{};     // [n - 1] is the entry "View Points<n>"
    int32_t Height = 0;                     // "Height" as an integer, not yet brought within a spin edit's 0..9999
    int32_t MinHeight = 0;                  // "MinHeight", the same
    std::string Speed = DefaultSpeed.Name;  // the Speed text, exactly as typed or read
};

// Why a script could not be read whole.
struct TScriptError {
    std::string Entry;    // the entry that failed ("PathType", "Control Points3", ...); empty for the whole file
    std::string Message;  // the text to show the user ("Invalid Path", "'x5' is not a valid floating point value", ...)
};

struct TScriptRead {
    std::optional<TScriptPath> Path;  // the path when every entry of it read
    TScriptError Error;               // otherwise the first failure in the order of reading
};

// The bytes of oldBytes (an existing script, or any text; empty for a new file) with both sections
// replaced: every other line stays byte for byte, "Path Parameters" and then "Path Data" go to the
// end, numbers in the 15-digit general format. frames are frames 0.. of "Path Data"; none writes no
// such section. Lines of oldBytes end in LF, CRLF or CR; lines added take the first line's end.
std::string WriteScript(const TScriptPath& path, std::span<const TScriptFrame> frames, std::string_view oldBytes);

// The path of a script's bytes, or the first failure, checked in this order: the text itself (a
// UTF-16 file), "PathType" (missing or not exactly "Flight", "OutPanorama", "InPanorama": "Invalid
// Path"), a "ControlPointCount" below 0, control points 1.. (fewer than three pieces, a piece that is
// no number), a count above 32, view points 1... Missing point entries read as 0:0:0, a missing count
// as 0, missing heights as 0 and a missing Speed as DefaultSpeed's name. A UTF-8 byte-order mark is skipped.
// Pieces quoted in messages are cut to their first 40 characters and "...".
TScriptRead ReadScript(std::string_view bytes);

// What the dialog says of a UTF-16 script.
inline constexpr const char* Utf16ScriptMessage = "The script is UTF-16 text: save it as UTF-8 and load it again";

// Why `bytes` that hold no script are no script text at all: Utf16ScriptMessage for UTF-16 text (a
// byte-order mark, or an ASCII character and a NUL in either order at the start, as the dialog tells
// it), a message for a binary file (NUL bytes, which no text holds), or nothing.
std::optional<std::string> NotScriptText(std::string_view bytes);

// The ends of a piece longer than 40 characters in a message: its first 40 characters and "...". The
// dialog shows the piece as it stands, in a message box.
std::string QuotedPiece(std::string_view piece);

// A piece of a script in an error line of the tools, which goes to a terminal: QuotedPiece with its
// control characters quoted as ShownText quotes them.
std::string ShownPiece(std::string_view piece);
