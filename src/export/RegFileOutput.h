#pragma once

#include "common/Text.h"
#include "export/RegFileEncoding.h"

#include <filesystem>
#include <fstream>

namespace zarvo {

// Where the export writer's text goes: a file in one of the two forms, or
// nowhere at all when the writer only looks at what it would write in order to
// choose the form. Every "\n" of the text becomes CR LF.
class RegFileOutput {
public:
    // An output that writes nothing and only records which form the text needs.
    RegFileOutput() = default;
    RegFileOutput(const RegFileOutput&) = delete;
    RegFileOutput& operator=(const RegFileOutput&) = delete;

    // Creates the file anew (emptying it) or opens it at its end; a file that
    // is empty after opening gets the UTF-16 byte-order mark first.
    bool Open(const std::filesystem::path& file, bool append, RegFileEncoding form);
    void Write(WStringView text);
    // The text just written holds a UTF-16 byte list, which the 8-bit form
    // cannot carry faithfully.
    void RequireUtf16();
    // False when any byte could not be written, or when text that only the
    // UTF-16 form carries reached an 8-bit file.
    bool Close();

    bool FitsEightBitForm() const { return fitsEightBit_; }

private:
    std::ofstream file_;
    bool writing_ = false;
    RegFileEncoding form_ = RegFileEncoding::EightBit;
    bool fitsEightBit_ = true;
    std::string buffer_;
};

} // namespace zarvo
