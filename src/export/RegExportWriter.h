#pragma once

#include "common/Text.h"
#include "export/RegFileEncoding.h"
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zarvo {

class RegFileOutput;
class UserInterface;

// Writes registry keys into a .reg file ("Windows Registry Editor Version
// 5.00") through the Registry interface, so the same writer serves the
// Windows registry and the Linux settings file.
class RegExportWriter {
public:
    // The walk keeps one entry per open level below its start key.
    static constexpr std::size_t MaxDepth = 100;

    RegExportWriter(Registry& registry, UserInterface& ui) : registry_(registry), ui_(ui) {}

    // The form the following writes use; the 8-bit form unless set.
    void SetForm(RegFileEncoding form) { form_ = form; }
    RegFileEncoding form() const { return form_; }
    // Whether a file that cannot be created is told in a message box of its
    // own; a copy the user did not ask for reports only through its result.
    void SetReportsCreateFailure(bool reports) { reportsCreateFailure_ = reports; }

    // The form the matching Write call needs, found by walking exactly as it
    // would, without touching any file.
    RegFileEncoding FormForKeyTree(RegKey root, WStringView subKey);
    RegFileEncoding FormForSingleValue(RegKey root, WStringView subKey, WStringView valueName);

    // The section of the key and those of all its sub-keys, depth first. True
    // only when every key and value of the tree is in the file.
    bool WriteKeyTree(RegKey root, WStringView subKey, WStringView filePath, bool append, WStringView header);
    // The key's section holding only the values named valueName (any case).
    bool WriteSingleValue(RegKey root, WStringView subKey, WStringView valueName, WStringView filePath, bool append,
                          WStringView header);

    // The bracket line and all values of parent\keyName.
    bool WriteKeySection(RegKey parent, WStringView keyName, RegFileOutput& file, WStringView fullPath);
    // Sets text to the data part of a value line, line break included. Returns
    // false when the text is a UTF-16 byte list that only the UTF-16 form of
    // the file carries faithfully.
    static bool FormatValueData(std::uint32_t type, const std::uint8_t* data, std::size_t count, WString& text);

    static std::optional<WString> RootName(RegKey root);

private:
    bool OpenForWriting(RegFileOutput& file, WStringView filePath, bool append, WStringView header);
    bool WalkTree(RegKey root, WStringView rootName, WStringView subKey, RegKey startKey, RegFileOutput& file);
    bool WriteValues(RegKey key, const WStringView* onlyName, RegFileOutput& file);
    bool SingleValue(RegKey root, WStringView subKey, WStringView valueName, RegFileOutput& file);

    Registry& registry_;
    UserInterface& ui_;
    RegFileEncoding form_ = RegFileEncoding::EightBit;
    bool reportsCreateFailure_ = true;
};

} // namespace zarvo
