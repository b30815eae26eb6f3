/*
 * Converts between a script's [Terrain] section and a TTerrainRecord, and computes the checksum
 * and message text that go with it. The writing and reading halves must stay in step: Exact and
 * Hex produce the forms that ReadExact and the checksum parse accept, so finite bounds and the
 * checksum compare equal after a round trip. Reading checks each entry as it goes and throws at
 * the first bad one, so a caller never receives a half-filled record.
 */
#include "flight/terrain_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "flight/flight_error.h"
#include "flight/script_codec.h"
#include "util/ini_file.h"

namespace {

// Doubles written shortest and read back exactly, so that bounds compare as they were served.
std::string Exact(double value)
{
    // The shortest exact form of a double takes at most 24 characters, as in
    // -1.7976931348623157e+308, so it fits. No terminator is written, hence the string built from
    // two pointers.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value + 0.0).ptr;  // no "-0"
    return std::string(text, end);
}

// The whole text must be one finite number: "12m", "inf" and an empty text fail. `value` may have
// been overwritten even when the result is false.
bool ReadExact(std::string_view text, double& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string Hex(uint64_t value)
{
    // Sixteen digits and the terminator. The zero padding matters, as ReadTerrainRecord refuses a
    // checksum of any other length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The pieces of `text` between blanks.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further blank, find gives npos and the minimum makes the piece run to the end.
        // Empty pieces are dropped, so repeated blanks do no harm.
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Each number must fill its side of the 'x' exactly, so "1201 x 1201" and "12x" fail, as do zero,
// negative and overflowing sizes.
bool ReadCells(std::string_view text, int32_t& width, int32_t& depth)
{
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto [wEnd, wError] = std::from_chars(text.data(), text.data() + x, width);
    const auto [dEnd, dError] = std::from_chars(text.data() + x + 1, text.data() + text.size(), depth);
    return wError == std::errc() && wEnd == text.data() + x && dError == std::errc() &&
           dEnd == text.data() + text.size() && width > 0 && depth > 0;
}

}  // namespace

// File and Options are left out, so a terrain that was moved or named differently still matches.
// Bounds are compared without tolerance, which relies on their exact text form.
bool TTerrainRecord::SameGround(const TTerrainRecord& other) const
{
    return Width == other.Width && Depth == other.Depth && WorldMinX == other.WorldMinX &&
           WorldMinZ == other.WorldMinZ && WorldMaxX == other.WorldMaxX && WorldMaxZ == other.WorldMaxZ &&
           SpatialReference == other.SpatialReference && Checksum == other.Checksum;
}

std::optional<TTerrainRecord> ReadTerrainRecord(std::string_view bytes, const std::string& fileName)
{
    const TIniDocument ini = TIniDocument::FromBytes(bytes);
    // A section without entries counts as no record, not as a broken one.
    if (ini.SectionEntries(TerrainSection).empty()) return std::nullopt;
    const auto entry = [&](const char* key) {
        std::optional<std::string> value = ini.Read(TerrainSection, key);
        if (!value) throw TFlightError(fileName + ": [" + TerrainSection + "] has no " + key + " entry");
        return *value;
    };
    const auto refuse = [&](const char* key, const std::string& value, const char* needs) {
        return TFlightError(fileName + ": [" + TerrainSection + "] " + key + ": " + ShownPiece(value) + " is not " +
                            needs);
    };
    TTerrainRecord record;
    record.File = entry("File");
    if (record.File.empty()) throw refuse("File", record.File, "a terrain file");
    record.Options = ini.ReadString(TerrainSection, "Options", "");
    const std::string cells = entry("Cells");
    if (!ReadCells(cells, record.Width, record.Depth))
        throw refuse("Cells", cells, "WIDTHxDEPTH, two whole numbers of cells");
    const std::string bounds = entry("Bounds");
    // The pieces are views into `bounds`, which must therefore outlive them.
    const std::vector<std::string_view> edges = Words(bounds);
    if (edges.size() != 4 || !ReadExact(edges[0], record.WorldMinX) || !ReadExact(edges[1], record.WorldMinZ) ||
        !ReadExact(edges[2], record.WorldMaxX) || !ReadExact(edges[3], record.WorldMaxZ))
        throw refuse("Bounds", bounds, "four numbers (west, north, east and south edges)");
    record.SpatialReference = ini.ReadString(TerrainSection, "SpatialReference", "");
    const std::string sum = entry("Checksum");
    const auto [end, error] = std::from_chars(sum.data(), sum.data() + sum.size(), record.Checksum, 16);
    // Sixteen hexadecimal digits fill 64 bits exactly; the end check refuses a stray character
    // among them.
    if (sum.size() != 16 || error != std::errc() || end != sum.data() + sum.size())
        throw refuse("Checksum", sum, "16 hexadecimal digits");
    return record;
}

std::string WithTerrainRecord(std::string_view bytes, const TTerrainRecord& record)
{
    TIniDocument ini = TIniDocument::FromBytes(bytes);
    // Erasing first keeps a single [Terrain] section however often a script is rewritten.
    ini.EraseSection(TerrainSection);
    TIniDocument::TEntries entries = {{"File", record.File}};
    if (!record.Options.empty()) entries.emplace_back("Options", record.Options);
    entries.emplace_back("Cells", std::to_string(record.Width) + "x" + std::to_string(record.Depth));
    entries.emplace_back("Bounds", Exact(record.WorldMinX) + " " + Exact(record.WorldMinZ) + " " +
                                       Exact(record.WorldMaxX) + " " + Exact(record.WorldMaxZ));
    entries.emplace_back("SpatialReference", record.SpatialReference);
    entries.emplace_back("Checksum", Hex(record.Checksum));
    ini.AppendSection(TerrainSection, entries);
    return ini.Serialise();
}

uint64_t ElevationChecksum(const TGridView& grid)
{
    // Four lanes of a multiply-rotate hash over the cells' bits, folded at the end: a word's work is
    // one multiply, so a gigabyte of heights takes a fraction of its loading.
    constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull, Prime2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t lanes[4] = {Prime1, Prime2, ~Prime1, ~Prime2};
    const auto mix = [](uint64_t lane, uint64_t word) {
        lane += word * Prime2;
        lane = (lane << 31) | (lane >> 33);
        return lane * Prime1;
    };
    // Widened before multiplying: 50000 x 50000 cells would overflow 32 bits. A negative side
    // counts as no cells.
    const size_t cells = size_t(std::max(grid.Width, 0)) * size_t(std::max(grid.Depth, 0));
    // Two 32-bit heights make one word and four words one round. With 11 cells there are 5 words:
    // one round takes cells 0 to 7, and the last loop takes 8 to 10 singly.
    const size_t words = cells / 2;
    size_t i = 0;
    for (; i + 4 <= words; i += 4)
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, grid.Heights + 2 * (i + lane), sizeof word);
            lanes[lane] = mix(lanes[lane], word);
        }
    // Starting from the size tells a 2 x 3 grid from a 3 x 2 one with the same heights. Sums are
    // kept in scripts, so changing any step here stops recorded ones from matching.
    uint64_t sum = uint64_t(grid.Width) * Prime1 ^ uint64_t(grid.Depth);
    for (const uint64_t lane : lanes) sum = mix(sum, lane);
    for (size_t cell = 2 * i; cell < cells; ++cell) {
        uint32_t bits;
        std::memcpy(&bits, grid.Heights + cell, sizeof bits);
        sum = mix(sum, bits);
    }
    sum ^= sum >> 29;
    sum *= Prime2;
    return sum ^ (sum >> 32);
}

std::string ServedText(const TTerrainRecord& record)
{
    // Only the upper half of the checksum is shown, so records that differ can print alike;
    // SameGround compares all of it.
    return std::to_string(record.Width) + " x " + std::to_string(record.Depth) + " cells, checksum " +
           Hex(record.Checksum).substr(0, 8);
}
