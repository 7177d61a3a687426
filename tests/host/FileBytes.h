#pragma once

#include "common/Text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zarvo::test {

// A file's bytes exactly as stored; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The bytes of a UTF-16 text file: byte-order mark, then the text little-endian.
inline std::string Utf16LeFile(WStringView text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

} // namespace zarvo::test
