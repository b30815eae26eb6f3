// Whole files as bytes: the scripts a test writes and what a save left behind.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The file's bytes; empty when it is missing or cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or replaces the file with exactly these bytes.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
