// Where `play` writes: the output folder, made when missing and checked before any frame is rendered.
#pragma once

#include <string>

// Makes `folder` (and its parents) when missing and checks that files can be made in it. Throws
// THostError naming the folder.
void PrepareOutputFolder(const std::string& folder);

// `folder` joined with `name`.
std::string InFolder(const std::string& folder, const std::string& name);

// Checks that a file can be made at `path` (its folder exists and is writable). Throws THostError
// naming the file.
void CheckWritableFile(const std::string& path);
