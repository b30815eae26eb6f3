// The files a run of terrain-host reads (the script, the terrain and the files that come with it),
// noted as they are read, so that no output of the run replaces one of them. They are told apart by
// device and inode: a link to an input, a hard link or another spelling of its path is the input.
#pragma once

#include <optional>
#include <string>

// Notes the file at `path` (when it exists) as an input: `role` says which, as in "the script".
void NoteRunInput(const std::string& path, const std::string& role);

// What the file at `path` (links followed) is to the run, when it is one of its inputs.
std::optional<std::string> InputRoleOf(const std::string& path);

// Throws THostError "cannot write PATH: it is the script, an input of this run" when `path` is one.
void RefuseInputAsOutput(const std::string& path);
