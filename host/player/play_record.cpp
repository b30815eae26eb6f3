/*
 * Boils down what the frames depend on to 64-bit hashes and keeps them, with the size and hash of
 * each frame's files, in a line-based text. The script's hash is built from the camera hashes of
 * its frames, the look's from a text that spells out the options. RecordText and ParseRecord must
 * agree on the order of words and lines, so a change to one needs the same change in the other. A
 * line that ParseRecord cannot read makes it return no record rather than part of one.
 */
#include "host/player/play_record.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "host/player/play_options.h"
#include "host/player/play_output.h"
#include "util/file_bytes.h"

namespace {

// A record with any other first line is refused whole, so changing the number sets aside the
// records written before.
constexpr char FirstLine[] = "terrain-host play record 1";
// Far above a record of 100000 frames.
constexpr size_t RecordSizeLimit = size_t{64} << 20;

// Takes exactly the 16 digits HashHex writes: "ff" is refused although from_chars would read it as
// 255.
bool ReadHex(const std::string& text, uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && text.size() == 16;
}

// The end test refuses trailing characters, as in "12x", and from_chars itself reports a number
// beyond 64 bits as an error.
bool ReadUnsigned(const std::string& text, uint64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A file the frames depend on, by what changes when it does.
std::string FileIdentity(const std::string& path)
{
    // Size and modification time stand in for the content, so a large terrain need not be read;
    // merely touching the file gives it a new identity. The path is made absolute and normal, so
    // that ./dem.tif and dem.tif give the same text.
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return absolute + " missing";
    return absolute + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

template <typename T> std::string Shown(const std::optional<T>& value)
{
    if (!value) return "-";
    std::ostringstream text;
    // 17 significant digits tell any two doubles apart; the default of 6 would show 60.0000001 as
    // 60.
    text.precision(17);
    text << *value;
    return text.str();
}

}  // namespace

std::string HashHex(uint64_t value)
{
    // 16 digits and the closing null. The leading zeros matter, since ReadHex refuses a shorter
    // text.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

uint64_t BytesHash(const void* data, size_t size, uint64_t hash)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Each step goes on from the hash so far, so hashing a file in pieces, passing each result on,
    // gives the same value as hashing it at once; TOutputFolder::Write relies on this. With size 0
    // the data is not touched and the starting hash comes back, which is why a null pointer will
    // do.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

uint64_t CameraHash(const TScriptFrame& frame)
{
    // The bits of the floats are hashed, not their values, so even 0 and -0 count as different
    // cameras.
    const float values[6] = {frame.CameraX, frame.CameraY, frame.CameraZ, frame.TargetX, frame.TargetY, frame.TargetZ};
    return BytesHash(values, sizeof values);
}

uint64_t ScriptHash(const std::vector<TScriptFrame>& frames)
{
    uint64_t hash = BytesHash(nullptr, 0);
    // The hashes are chained in frame order, so swapping two different frames changes the result
    // as surely as editing one.
    for (const TScriptFrame& frame : frames) {
        const uint64_t camera = CameraHash(frame);
        hash = BytesHash(&camera, sizeof camera, hash);
    }
    return hash;
}

uint64_t LookHash(const TPlayOptions& options)
{
    const TTerrainOptions& terrain = options.Terrain;
    // Size and field of view go in as the values in effect, so giving the default outright keeps
    // the hash. Options passed through Shown go in as given: no exaggeration is "-" but an
    // explicit 1 is "1", and the hashes differ. The frame range, the thread count and the video's
    // rate and quality are not in the text, so changing them keeps the hash.
    std::string text = "size " + std::to_string(options.Width()) + "x" + std::to_string(options.Height());
    text += " fov " + Shown(std::optional<double>(options.FieldOfView()));
    text += " terrain " + (terrain.TerrainFile.empty() || terrain.TerrainFile == "demo"
                               ? std::string("demo")
                               : FileIdentity(terrain.TerrainFile));
    // Enumerations go in by number, so renumbering their values changes the hash of an unchanged
    // choice.
    text += " band " + std::to_string(terrain.Band) + " max " + std::to_string(terrain.MaxSize) + " keep " +
            std::to_string(terrain.KeepCells) + " nodata " + std::to_string(int(terrain.NoData)) + " origin " +
            std::to_string(int(terrain.Origin));
    text += " depth " + std::to_string(options.Depth) + " sky " + Shown(options.DepthSky);
    text += " samples " + Shown(options.Samples);
    text += " sun " + (options.Sun ? Shown(std::optional(options.Sun->Azimuth)) + "," +
                                         Shown(std::optional(options.Sun->Altitude))
                                   : "-");
    if (options.SunAt) {
        const TSolarTime& at = *options.SunAt;
        text += " at " + std::to_string(at.Year) + "-" + std::to_string(at.Month) + "-" + std::to_string(at.Day) + " " +
                std::to_string(at.Hour) + ":" + std::to_string(at.Minute);
    }
    text += " shadows " + std::to_string(!options.NoShadows);
    text += " colours " + (options.Colours ? std::to_string(int(*options.Colours)) : "-");
    text += " drape " + (options.Drape.empty() ? "-" : FileIdentity(options.Drape));
    text += " sky " + (options.Sky ? std::to_string(int(*options.Sky)) : "-") + " occlusion " +
            std::to_string(!options.NoOcclusion) + " flat " + std::to_string(options.FlatEarth);
    text += " colour file " + (options.ColourFile.empty() ? "-" : FileIdentity(options.ColourFile));
    text += " surround " + (options.Surround.empty() ? "-" : FileIdentity(options.Surround));
    text +=
        " water " + Shown(options.Water) + " exaggerate " + Shown(options.Exaggerate) + " haze " + Shown(options.Haze);
    return BytesHash(text.data(), text.size());
}

std::string RecordText(const TPlayRecord& record)
{
    std::string text =
        std::string(FirstLine) + "\nscript " + HashHex(record.Script) + "\nlook " + HashHex(record.Look) + "\n";
    for (const auto& [number, frame] : record.Frames) {
        text += "frame " + std::to_string(number) + " " + HashHex(frame.Camera) + " " +
                std::to_string(frame.Colour.Size) + " " + HashHex(frame.Colour.Hash);
        // The depth file adds two words, which makes 7 instead of 5; ParseRecord tells the two
        // kinds of line apart by that count.
        if (frame.Depth) text += " " + std::to_string(frame.Depth->Size) + " " + HashHex(frame.Depth->Hash);
        text += "\n";
    }
    return text;
}

std::optional<TPlayRecord> ParseRecord(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != FirstLine) return std::nullopt;
    TPlayRecord record;
    std::string word, value;
    for (const auto& [name, field] : {std::pair{"script", &record.Script}, std::pair{"look", &record.Look}}) {
        if (!std::getline(lines, line)) return std::nullopt;
        std::istringstream words(line);
        if (!(words >> word >> value) || word != name || !ReadHex(value, *field)) return std::nullopt;
    }
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        while (words >> word) fields.push_back(word);
        uint64_t number = 0;
        TRecordedFrame frame;
        // The count is tested first, so that the indexes after it exist; a blank line has no words
        // and is refused too. The bound on the number keeps it within an int for the cast below.
        if ((fields.size() != 5 && fields.size() != 7) || fields[0] != "frame" || !ReadUnsigned(fields[1], number) ||
            number > 10000000 || !ReadHex(fields[2], frame.Camera) || !ReadUnsigned(fields[3], frame.Colour.Size) ||
            !ReadHex(fields[4], frame.Colour.Hash))
            return std::nullopt;
        if (fields.size() == 7) {
            frame.Depth.emplace();
            if (!ReadUnsigned(fields[5], frame.Depth->Size) || !ReadHex(fields[6], frame.Depth->Hash))
                return std::nullopt;
        }
        // If a frame number comes twice, the later line replaces the earlier.
        record.Frames[int(number)] = frame;
    }
    return record;
}

std::optional<TPlayRecord> ReadRecordIn(const std::string& folder)
{
    const TFileRead read = ReadRegularFile(InFolder(folder, PlayRecordName), RecordSizeLimit);
    // To the caller a file that could not be read and a malformed one look alike: no record.
    if (read.Status != TFileRead::Read) return std::nullopt;
    return ParseRecord(read.Bytes);
}

TRecordedFile RecordedFileOf(const std::string& bytes)
{
    // Hashes from the same start as TOutputFolder::Write, so the same bytes give the same size and
    // hash in both.
    return {bytes.size(), BytesHash(bytes.data(), bytes.size())};
}
