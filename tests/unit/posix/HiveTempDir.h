#pragma once

#include "host/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zarvo::hivetest {

// A folder of its own for one test, removed with everything in it.
using HiveTempDir = test::TempDir;

inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace zarvo::hivetest
