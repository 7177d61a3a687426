/*
 * Writes export text to a file, or only scans it, turning each "\n" into CR LF and each character
 * into two little-endian bytes or one byte. Write records whether any character lies outside
 * printable ASCII before it checks for an open file, so an output that was never opened still
 * tells which form the text needs. Close then fails an 8-bit file that received such text.
 */
#include "export/RegFileOutput.h"

#include <system_error>

namespace zarvo {

namespace {

bool IsPrintableAscii(char16_t c) {
    return c >= 0x20 && c <= 0x7E;
}

void AppendUtf16(std::string& out, char16_t c) {
    // Low byte first: 0x00E9 becomes the bytes E9 00.
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
}

} // namespace

bool RegFileOutput::Open(const std::filesystem::path& file, bool append, RegFileEncoding form) {
    form_ = form;
    file_.open(file, std::ios::binary | std::ios::out | (append ? std::ios::app : std::ios::trunc));
    if (!file_.is_open()) {
        return false;
    }
    writing_ = true;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // Only an empty file, or one whose size cannot be read, gets the mark, so appending to an
    // existing export adds no second mark.
    if (form_ == RegFileEncoding::Utf16 && (error || size == 0)) {
        file_.write("\xFF\xFE", 2);
    }
    return true;
}

void RegFileOutput::Write(WStringView text) {
    for (const char16_t c : text) {
        if (c != u'\n' && !IsPrintableAscii(c)) {
            fitsEightBit_ = false;
        }
    }
    if (!writing_) {
        return;
    }
    buffer_.clear();
    for (const char16_t c : text) {
        if (form_ == RegFileEncoding::Utf16) {
            if (c == u'\n') {
                AppendUtf16(buffer_, u'\r');
            }
            AppendUtf16(buffer_, c);
        } else if (c == u'\n') {
            buffer_ += "\r\n";
        } else {
            // Cannot happen when the form was chosen from the same registry
            // content; Close() reports it should the registry change between.
            buffer_.push_back(IsPrintableAscii(c) ? static_cast<char>(c) : '?');
        }
    }
    file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
}

void RegFileOutput::RequireUtf16() {
    fitsEightBit_ = false;
}

bool RegFileOutput::Close() {
    if (!writing_) {
        return true;
    }
    writing_ = false;
    file_.close();
    const bool written = !file_.fail();
    // All bytes written is not enough for the 8-bit form: a character it turned into '?' fails the
    // export.
    return written && (form_ == RegFileEncoding::Utf16 || fitsEightBit_);
}

} // namespace zarvo
