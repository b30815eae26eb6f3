/*
 * Turns the bytes of a script into camera and target frames, or throws TFlightError at the first
 * thing it cannot accept. ReadScriptFrames loads the file and passes its bytes to ReadPathData,
 * which has CheckPathType judge the path type before it reads a frame. Both walk the text with
 * ForEachLine, whose callback returns false to stop early. Each frame line then goes through
 * FrameIndexOf for its key and ReadFrameValue for its numbers. The string views point into the
 * caller's bytes, which must outlive the call.
 */
#include "flight/script_frames.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "flight/flight_error.h"
#include "flight/script_codec.h"
#include "util/ini_text.h"
#include "util/number_text.h"
#include "util/shown_text.h"

namespace {

constexpr std::string_view DataSection = "Path Data";
constexpr std::string_view ParametersSection = "Path Parameters";
constexpr std::string_view FramePrefix = "FRAME-";
// Numbers in an entry as written; a TScriptFrame keeps only the first six.
constexpr int FrameFields = 9;

// Being noreturn, it lets callers use a value straight after the check that calls it, as
// CheckPathType does with pathType.
[[noreturn]] void Fail(const std::string& fileName, const std::string& what)
{
    throw TFlightError(fileName + ": " + what);
}

// The frame index of a key "FRAME-m" (any case, m decimal without sign), or nothing.
std::optional<int64_t> FrameIndexOf(std::string_view key)
{
    // A bare "FRAME-" fails here too, so the loop below has at least one digit.
    if (key.size() <= FramePrefix.size() || !SameIniName(key.substr(0, FramePrefix.size()), FramePrefix))
        return std::nullopt;
    const std::string_view digits = key.substr(FramePrefix.size());
    // Twelve digits stay far below the int64_t limit, so the sum below cannot overflow. Leading
    // zeros count as digits: "FRAME-007" gives 7.
    if (digits.size() > 12) return std::nullopt;
    int64_t index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + (c - '0');
    }
    return index;
}

// Whether a piece that is no decimal number names an infinity or NaN ("INF", "-INF", "NAN", as the
// dialog writes them, or "inf", "nan" and "infinity" in any case).
bool NamesNonFinite(std::string_view piece)
{
    std::string_view t = TrimIniBlanks(piece);
    // One sign at most is dropped, so "-INF" matches and "--INF" does not.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    return SameIniName(t, "inf") || SameIniName(t, "infinity") || SameIniName(t, "nan");
}

// Indexed by the count of numbers read so far, so the order must be that of the fields in an
// entry.
const char* const FieldNames[FrameFields] = {"camera X", "camera Y", "camera Z", "target X", "target Y",
                                             "target Z", "field 7",  "field 8",  "field 9"};

// Splits the value at its colons and reads each piece in turn. An empty piece is refused as not a
// number, so "1::3" fails at camera Y and an empty value at camera X.
TScriptFrame ReadFrameValue(std::string_view value, const std::string& where)
{
    float numbers[FrameFields];
    int count = 0;
    size_t start = 0;
    while (true) {
        const size_t colon = value.find(':', start);
        const std::string_view piece =
            value.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // Tested before the piece is read, so that count stays a valid index into numbers and
        // FieldNames. A tenth piece is refused even when it is empty.
        if (count == FrameFields) throw TFlightError(where + ": more than " + std::to_string(FrameFields) + " numbers");
        const std::optional<float> number = ReadDecimal(piece);
        if (!number) {
            const std::string shown = ShownPiece(TrimIniBlanks(piece));
            if (NamesNonFinite(piece))
                throw TFlightError(where + ": " + FieldNames[count] + " is not a finite number (" + shown + ")");
            // ReadDecimal refuses a well-formed number beyond the range of a single: an infinity
            // once stored.
            const std::string text(TrimIniBlanks(piece));
            // strtod needs a terminated string, hence the copy in text. For an empty piece end
            // stays null, and the emptiness test below keeps it from being read.
            char* end = nullptr;
            const double wide = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
            // The whole piece must parse for this message: "1e39" is a number too wide for a
            // float, while "1e39x" falls through to the next one.
            if (!text.empty() && *end == '\0' && !(std::fabs(wide) <= FLT_MAX))
                throw TFlightError(where + ": " + FieldNames[count] + " is not a finite number in single precision (" +
                                   shown + ")");
            throw TFlightError(where + ": " + FieldNames[count] + " is not a number (" + shown + ")");
        }
        numbers[count++] = *number;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count != FrameFields)
        throw TFlightError(where + ": " + std::to_string(count) + " numbers where a frame has " +
                           std::to_string(FrameFields) + " (camera X:Y:Z, target X:Y:Z, 0:0:0)");
    // The last three numbers had to be present and finite, but their values are dropped.
    return {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

// Calls take(line, lineNumber) for each line of `bytes` until it returns false. Lines end in LF, CRLF
// or a lone CR, and a UTF-8 byte-order mark is no part of the first, as the INI document reads them.
template <typename Take> void ForEachLine(std::string_view bytes, Take&& take)
{
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
    if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) bytes.remove_prefix(Utf8Mark.size());
    int64_t lineNumber = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        // A last line without a line end runs to the end of the bytes. A line end at the very end
        // adds no empty line after it.
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        // CRLF is stepped over as one: in "a\r\nb" end is 1 and start becomes 3. Taken as two line
        // ends it would add an empty line and shift the numbers in messages.
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
        if (!take(line, ++lineNumber)) return;
    }
}

}  // namespace

void CheckPathType(std::string_view bytes, const std::string& fileName)
{
    bool inSection = false, hasEntries = false;
    std::optional<std::string_view> pathType;
    ForEachLine(bytes, [&](std::string_view line, int64_t) {
        if (const auto name = IniSectionName(line)) {
            if (inSection) return false;  // the first block of the section is the one the dialog reads
            inSection = SameIniName(*name, ParametersSection);
            return true;
        }
        const std::string_view t = TrimIniBlanks(line);
        const size_t equals = t.find('=');
        // Lines that are no entries are passed over here, whereas ReadPathData throws on them in
        // its own section.
        if (!inSection || t.empty() || t.front() == ';' || equals == std::string_view::npos) return true;
        const std::string_view key = TrimIniBlanks(t.substr(0, equals));
        if (key.empty()) return true;
        hasEntries = true;
        // The first PathType decides even if its value is empty; a later one is not looked at.
        if (!pathType && SameIniName(key, "PathType")) pathType = TrimIniBlanks(t.substr(equals + 1));
        return true;
    });
    if (!hasEntries || (pathType && PathTypeOf(*pathType))) return;
    const std::string refusal = "the dialog refuses the script as \"Invalid Path\"";
    if (!pathType) Fail(fileName, "PathType: missing from [Path Parameters]: " + refusal);
    Fail(fileName, "PathType: " + ShownPiece(*pathType) +
                       " is not Flight, OutPanorama or InPanorama (letter case counts): " + refusal);
}

std::string ReadScriptBytes(const std::string& path)
{
    TFileRead read = ReadRegularFile(path, ScriptSizeLimit);
    if (read.Status != TFileRead::Read) Fail(path, "cannot read the script: " + read.Reason);
    // A member of a local is not moved by a plain return; without std::move the whole script would
    // be copied.
    return std::move(read.Bytes);
}

std::vector<TScriptFrame> ReadPathData(std::string_view bytes, const std::string& fileName)
{
    CheckPathType(bytes, fileName);
    std::vector<TScriptFrame> frames;
    bool inSection = false;
    bool sectionSeen = false;
    ForEachLine(bytes, [&](std::string_view line, int64_t lineNumber) {
        if (const auto name = IniSectionName(line)) {
            if (inSection) return false;  // the first block of the section is the one the dialog reads
            inSection = SameIniName(*name, DataSection);
            // Tells a missing section from an empty one, which get different messages below.
            sectionSeen = sectionSeen || inSection;
            return true;
        }
        if (!inSection) return true;
        const std::string_view t = TrimIniBlanks(line);
        if (t.empty() || t.front() == ';') return true;

        const std::string where = fileName + ": line " + std::to_string(lineNumber);
        const size_t equals = t.find('=');
        if (equals == std::string_view::npos) throw TFlightError(where + " of [Path Data] is not an entry FRAME-m=...");
        const std::string_view key = TrimIniBlanks(t.substr(0, equals));
        const std::optional<int64_t> index = FrameIndexOf(key);
        const std::string entry = where + ", " + ShownText(key, 40);
        if (!index) throw TFlightError(entry + ": not a frame entry FRAME-m");
        // The next index must equal the count of frames read, which rules out gaps and repeats
        // alike: after FRAME-0 and FRAME-1, only FRAME-2 is accepted.
        if (*index != static_cast<int64_t>(frames.size()))
            throw TFlightError(entry + ": out of order, FRAME-" + std::to_string(frames.size()) + " expected here");
        frames.push_back(ReadFrameValue(TrimIniBlanks(t.substr(equals + 1)), entry));
        return true;
    });
    if (!sectionSeen) {
        // Asked only once the section is known to be missing, to give a more telling reason than
        // the general message below.
        if (const auto notText = NotScriptText(bytes)) Fail(fileName, *notText);
        Fail(fileName, "no [Path Data] section: the script holds no frames (generate and save it again)");
    }
    if (frames.empty()) Fail(fileName, "the [Path Data] section holds no frames");
    return frames;
}

std::vector<TScriptFrame> ReadScriptFrames(const std::string& path)
{
    return ReadPathData(ReadScriptBytes(path), path);
}
