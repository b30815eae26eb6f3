// Paths that a script holds (its film's drape, its terrain) are relative to the script's folder, so
// that a folder of scripts and the files they name can move together.
#pragma once

#include <string>

// `path` (a path of the script's folder, as a recipe or a record holds it) as the working folder sees
// it: an absolute path as it is, a relative one joined to the folder of `script`.
std::string FromScriptFolder(const std::string& path, const std::string& script);

// `path` (as the working folder sees it) as seen from the folder of `script` ("-" or empty: the
// working folder).
std::string ToScriptFolder(const std::string& path, const std::string& script);
