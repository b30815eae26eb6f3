// Reading a saved animation script: its bytes, safely, and the frames of its [Path Data] section as
// the dialog writes them (FRAME-m=camera X:Y:Z:target X:Y:Z:0:0:0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flight/path_records.h"
#include "util/file_bytes.h"

// The bytes of the script file at `path`. Only regular files are read (no FIFO, device or folder,
// which could block or never end), and at most ScriptSizeLimit (256 MiB). Throws TFlightError naming
// the file and the reason.
std::string ReadScriptBytes(const std::string& path);

// Throws TFlightError, naming `fileName` and the entry, when the script's [Path Parameters] hold
// entries but no PathType that is exactly Flight, OutPanorama or InPanorama, letter case included: the
// dialog loads no other. The entry is read as the dialog reads it (the section's first block, the first
// key of that name in any case, the value without its blanks). A script without [Path Parameters]
// entries, a file of frames alone, passes.
void CheckPathType(std::string_view bytes, const std::string& fileName);

// The frames of the first [Path Data] section of `bytes`, FRAME-0, FRAME-1, ... in order. Blank lines
// and ";" comments are skipped. `fileName` names the file in messages. Throws TFlightError when the
// PathType is not one the dialog loads (CheckPathType), when there is no [Path Data] section (naming
// UTF-16 text and binary files as such), when a line of it is not a frame entry, when an entry is out
// of order, has other than nine numbers or holds a number that is not finite in single precision, and
// when the section has no frames.
std::vector<TScriptFrame> ReadPathData(std::string_view bytes, const std::string& fileName);

// ReadPathData of ReadScriptBytes.
std::vector<TScriptFrame> ReadScriptFrames(const std::string& path);
