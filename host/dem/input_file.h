// Terrain inputs and their sidecars are read as regular files only. Each is opened without blocking
// (a pipe with no writer, or a device, is refused rather than waited on) and checked on the opened
// descriptor: a regular file, and not one of the kernel's /proc or /sys, whose files pass for regular
// ones but hold no data of the user's. Sidecars are read up to a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Far above any real sidecar (a spatial reference, a world file, GDAL's .aux.xml) or VRT: what is
// larger is no such file.
inline constexpr size_t SidecarSizeLimit = size_t{1} << 20;
inline constexpr size_t VrtSizeLimit = size_t{64} << 20;

// What `path` is, found by opening it without blocking; Reason says why it is no input ("not a regular
// file (a pipe, a device or a socket)", "no such file", ...), empty for a regular file.
struct TInputCheck {
    enum TKind { Regular, Missing, Unreadable, Directory, Special, Kernel } Kind = Regular;
    std::string Reason;
    int64_t Size = 0;  // of a regular file
};
TInputCheck InspectInputFile(const std::string& path);

// A file opened once for reading without blocking, and what it is, found on that descriptor: what is
// read from it is the file that was checked, whatever happens to its name meanwhile.
class TOpenedInput {
public:
    explicit TOpenedInput(const std::string& path);
    ~TOpenedInput();
    TOpenedInput(const TOpenedInput&) = delete;
    TOpenedInput& operator=(const TOpenedInput&) = delete;

    const TInputCheck& Check() const { return FCheck; }
    // The descriptor, -1 when the open failed; reads block as on any regular file.
    int Fd() const { return FFd; }
    // Hands the descriptor over to the caller.
    int Release();
    // The bytes from `offset` on, at most limit + 1 of them (so that a file past the limit shows it),
    // read as they are now whatever size the file had; the buffer grows with what is read. Throws
    // THostError "PATH: cannot read the file (...)".
    std::string ReadAtMost(size_t limit, int64_t offset = 0) const;

private:
    std::string FPath;
    int FFd = -1;
    TInputCheck FCheck;
};

// A terrain input open for reading as a stream, checked as above.
class TInputFile {
public:
    // Throws THostError "PATH: reason" when `path` is no regular file or cannot be opened.
    explicit TInputFile(const std::string& path);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    FILE* Stream() const { return FStream; }
    // The file's size when it was opened.
    int64_t Size() const { return FSize; }

private:
    FILE* FStream = nullptr;
    int64_t FSize = 0;
};

// The whole of the sidecar at `path` (at most `limit` bytes), or nothing when there is none. Throws
// THostError naming it when it is no regular file or is larger; `what` says what it should hold ("a
// spatial reference").
std::optional<std::string> ReadSidecar(const std::string& path, size_t limit, const std::string& what);

// The files GDAL may open beside a raster (FILE.aux.xml, FILE.ovr, STEM.prj, STEM.tfw, STEM_rpc.txt,
// ...): each that is there must be a regular file, and a text sidecar at most SidecarSizeLimit bytes.
// Remembers each folder it has listed, for a VRT with many sources in one folder.
class TSidecarCheck {
public:
    // Throws THostError naming the sidecar that is refused.
    void Check(const std::string& path);

private:
    std::map<std::string, std::vector<std::string>> FFolders;  // folder -> its entries
};
