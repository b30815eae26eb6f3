// The record play keeps beside its frames (play-record.txt): which script and which look they were
// rendered from, and each frame's camera and the size and hash of its files as they were written
// whole. A run that resumes keeps a frame whose record still matches its script frame, its options
// and its file's bytes; join checks a film's parts by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flight/script_frames.h"

struct TPlayOptions;

inline constexpr char PlayRecordName[] = "play-record.txt";

// FNV-1a over `size` bytes, going on from `hash` (the basis when none is given).
uint64_t BytesHash(const void* data, size_t size, uint64_t hash = 14695981039346656037ull);

// `value` as 16 lowercase hexadecimal digits, as the record and the farm plan write a hash.
std::string HashHex(uint64_t value);

struct TRecordedFile {
    uint64_t Size = 0;
    uint64_t Hash = 0;
    bool operator==(const TRecordedFile&) const = default;
};

struct TRecordedFrame {
    uint64_t Camera = 0;  // CameraHash of the script frame
    TRecordedFile Colour;
    std::optional<TRecordedFile> Depth;
    bool operator==(const TRecordedFrame&) const = default;
};

struct TPlayRecord {
    uint64_t Script = 0;                   // ScriptHash of every frame of the script
    uint64_t Look = 0;                     // LookHash of the run's options
    std::map<int, TRecordedFrame> Frames;  // by script frame number
};

uint64_t ScriptHash(const std::vector<TScriptFrame>& frames);
uint64_t CameraHash(const TScriptFrame& frame);
// The options that change a frame's pixels: its size and field of view, the look, the depth pass, and
// the terrain and drape files (by path, size and time of change), not the threads, the video or the
// frames chosen.
uint64_t LookHash(const TPlayOptions& options);

std::string RecordText(const TPlayRecord& record);
// The record a text holds; none when it is not one.
std::optional<TPlayRecord> ParseRecord(const std::string& text);
// The record in `folder`; none when there is none or it cannot be read.
std::optional<TPlayRecord> ReadRecordIn(const std::string& folder);

// The file recorded for `bytes`.
TRecordedFile RecordedFileOf(const std::string& bytes);
