/*
 * Turns a path and its frames into INI text and reads the path back, with TIniDocument handling
 * the lines in both directions. Writing drops the two script sections from the old text and
 * appends them anew, so they always end up last. Reading gathers the parameters into a map, then
 * checks them in a fixed order and returns at the first failure, without looking at the frames.
 * The functions share no state between calls.
 */
#include "flight/script_codec.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "util/ini_file.h"
#include "util/number_text.h"
#include "util/shown_text.h"
#include "util/str_stuff.h"

namespace {

constexpr const char* ParametersSection = "Path Parameters";
constexpr const char* DataSection = "Path Data";
constexpr size_t QuotedCharacters = 40;

std::string PointText(const TPathPoint& p)
{
    return FormatGeneral(p.X) + ":" + FormatGeneral(p.Y) + ":" + FormatGeneral(p.Z);
}

std::string FrameText(const TScriptFrame& f)
{
    return FormatGeneral(f.CameraX) + ":" + FormatGeneral(f.CameraY) + ":" + FormatGeneral(f.CameraZ) + ":" +
           FormatGeneral(f.TargetX) + ":" + FormatGeneral(f.TargetY) + ":" + FormatGeneral(f.TargetZ) + ":0:0:0";
}

// Folds only A to Z, so the bytes of UTF-8 characters pass through unchanged and the result does
// not depend on the locale.
std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The entries of "Path Parameters" by key, letter case aside; the first of equal keys counts, as
// the INI document reads them.
class TParameters {
public:
    explicit TParameters(const TIniDocument& ini)
    {
        // emplace leaves a key that is already there alone, which is what makes the first of equal
        // keys count; assigning through the index would let the last one win.
        for (auto& [key, value] : ini.SectionEntries(ParametersSection))
            FValues.emplace(LowerAscii(key), std::move(value));
    }

    std::string Read(std::string_view key, std::string_view fallback) const
    {
        // The key is folded just as the constructor folds the stored ones. The fallback stands in
        // only for a missing key: an entry stored with an empty value returns that empty text.
        const auto found = FValues.find(LowerAscii(key));
        return found == FValues.end() ? std::string(fallback) : found->second;
    }

private:
    std::unordered_map<std::string, std::string> FValues;
};

// A UTF-16 text: its byte-order mark, or an ASCII character and a NUL in either order at the start.
bool LooksLikeUtf16(std::string_view bytes)
{
    if (bytes.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return true;
    // The lower bound lets tab and line ends count as text but keeps NUL out, so two NUL bytes are
    // not taken for UTF-16, while '[' followed by NUL (5B 00) is.
    const auto ascii = [](unsigned char c) { return c >= 0x09 && c < 0x80; };
    return (ascii(b0) && b1 == 0) || (b0 == 0 && ascii(b1));
}

TScriptRead Failure(std::string entry, std::string message)
{
    return TScriptRead{std::nullopt, TScriptError{std::move(entry), std::move(message)}};
}

// Reads one point entry into point; the failure when it holds no point.
std::optional<TScriptError> ReadPoint(const TParameters& parameters, const std::string& key, TPathPoint& point)
{
    const std::string value = parameters.Read(key, "0:0:0");
    std::string allocationFailure;
    const auto pieces = SplitText(value, ":", [&](const std::string& message) { allocationFailure = message; });
    if (!pieces) return TScriptError{key, allocationFailure};
    // Pieces after the third are ignored: "1:2:3:4" reads as X 1, Y 2, Z 3.
    if (pieces->size() < 3) return TScriptError{key, QuotedPiece(value) + " holds fewer than three numbers X:Y:Z"};
    float* const fields[3] = {&point.X, &point.Y, &point.Z};
    // Fields are stored as their pieces read, so a failure at Z leaves X and Y already changed;
    // ReadScript discards the whole path in that case.
    for (int k = 0; k < 3; ++k) {
        const auto number = ReadDecimal((*pieces)[k]);
        if (!number) return TScriptError{key, QuotedPiece((*pieces)[k]) + " is not a valid floating point value"};
        *fields[k] = *number;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NotScriptText(std::string_view bytes)
{
    // Must come before the NUL search: ASCII characters in UTF-16 carry NUL bytes too and would be
    // reported as a binary file.
    if (LooksLikeUtf16(bytes)) return Utf16ScriptMessage;
    if (bytes.find('\0') != std::string_view::npos)
        return "a binary file (it holds NUL bytes), not the text of a saved script";
    return std::nullopt;
}

std::string QuotedPiece(std::string_view piece)
{
    // Cut after whole characters: a UTF-8 lead byte takes its continuation bytes with it.
    size_t end = 0;
    size_t characters = 0;
    while (end < piece.size() && characters < QuotedCharacters) {
        const auto lead = static_cast<unsigned char>(piece[end++]);
        // Takes up to three continuation bytes, so E2 82 AC counts as one character. A stray
        // continuation byte is below C0 and counts as a character by itself, so malformed text
        // still advances.
        if (lead >= 0xC0)
            for (int k = 0; k < 3 && end < piece.size() && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80; ++k)
                ++end;
        ++characters;
    }
    std::string quoted = "'";
    quoted.append(piece.substr(0, end));
    // The dots depend on bytes left over, not on the count, so a piece of exactly 40 characters is
    // shown whole without them.
    if (end < piece.size()) quoted += "...";
    quoted += "'";
    return quoted;
}

std::string ShownPiece(std::string_view piece)
{
    return "'" + ShownText(piece, QuotedCharacters) + "'";
}

std::string WriteScript(const TScriptPath& path, std::span<const TScriptFrame> frames, std::string_view oldBytes)
{
    TIniDocument ini = TIniDocument::FromBytes(oldBytes);
    ini.EraseSection(ParametersSection);
    ini.EraseSection(DataSection);

    // Both sections were erased above, so each is appended whole rather than searched per entry.
    TIniDocument::TEntries parameters;
    if (const char* typeName = PathTypeName(path.PathType)) parameters.emplace_back("PathType", typeName);
    parameters.emplace_back("ControlPointCount", std::to_string(path.PointCount));
    // Keeps the index n - 1 within the arrays; a negative count writes no points.
    const int points = std::clamp(path.PointCount, 0, MaxPathPoints);
    for (int n = 1; n <= points; ++n)
        parameters.emplace_back("Control Points" + std::to_string(n), PointText(path.ControlPoints[n - 1]));
    for (int n = 1; n <= points; ++n)
        parameters.emplace_back("View Points" + std::to_string(n), PointText(path.ViewPoints[n - 1]));
    parameters.emplace_back("Height", FormatGeneral(path.Height));
    parameters.emplace_back("MinHeight", FormatGeneral(path.MinHeight));
    parameters.emplace_back("Speed", path.Speed);
    ini.AppendSection(ParametersSection, parameters);

    TIniDocument::TEntries data;
    data.reserve(frames.size());
    for (size_t m = 0; m < frames.size(); ++m) data.emplace_back("FRAME-" + std::to_string(m), FrameText(frames[m]));
    ini.AppendSection(DataSection, data);
    return ini.Serialise();
}

TScriptRead ReadScript(std::string_view bytes)
{
    const TIniDocument ini = TIniDocument::FromBytes(bytes);
    const TParameters parameters(ini);
    TScriptPath path;

    const auto pathType = PathTypeOf(parameters.Read("PathType", ""));
    if (!pathType) {
        // The encoding is examined only after PathType has failed, so it just picks the more
        // helpful message and never turns away a script whose type was read.
        if (LooksLikeUtf16(bytes)) return Failure("", Utf16ScriptMessage);
        return Failure("PathType", "Invalid Path");
    }
    path.PathType = *pathType;

    const int32_t count = ReadInteger(parameters.Read("ControlPointCount", ""), 0);
    if (count < 0) return Failure("ControlPointCount", "'ControlPointCount' " + std::to_string(count) + " is below 0");
    // Capped so that the point loops stay within the arrays, while count keeps the value read for
    // the limit check. With a count of 40, control points 1 to 32 are read first, and a bad one
    // among them is reported instead of the limit; view points are not reached.
    path.PointCount = std::min(count, MaxPathPoints);

    for (int n = 1; n <= path.PointCount; ++n)
        if (auto error = ReadPoint(parameters, "Control Points" + std::to_string(n), path.ControlPoints[n - 1]))
            return Failure(std::move(error->Entry), std::move(error->Message));
    if (count > MaxPathPoints)
        return Failure("ControlPointCount", "'ControlPointCount' " + std::to_string(count) + " is above the limit of " +
                                                std::to_string(MaxPathPoints) + " points");
    for (int n = 1; n <= path.PointCount; ++n)
        if (auto error = ReadPoint(parameters, "View Points" + std::to_string(n), path.ViewPoints[n - 1]))
            return Failure(std::move(error->Entry), std::move(error->Message));

    path.Height = ReadInteger(parameters.Read("Height", ""), 0);
    path.MinHeight = ReadInteger(parameters.Read("MinHeight", ""), 0);
    path.Speed = parameters.Read("Speed", DefaultSpeed.Name);
    // Success shows in Path holding a value; Error stays empty then.
    return TScriptRead{std::move(path), {}};
}
