/*
 * Turns a registry key tree or a single value into .reg text through the Registry interface.
 * WalkTree walks depth first with an explicit stack and writes one bracketed section per key
 * through WriteKeySection and WriteValues, which format each value with the fixed ExportStyle. The
 * FormFor methods run the same walk into an output that is never opened, so the form the text
 * needs is known before the real write opens the file with it. A false result means something was
 * left out, though whatever could be written still is.
 */
#include "export/RegExportWriter.h"

#include "settings/RegistryRoots.h"

#include "common/PathText.h"
#include "common/Product.h"
#include "export/RegFileOutput.h"
#include "platform/UserInterface.h"
#include "settings/RegValueText.h"

#include <array>

namespace zarvo {

namespace {

constexpr char16_t CreateFailedText[] = u"Error while creating the file";

// A line break, or a character the importing editor would cut a string at,
// cannot stand inside a quoted name or between brackets.
bool FitsOnOneLine(WStringView name) {
    for (const char16_t c : name) {
        // Only code units below 0x20 are refused; DEL and C1 characters pass.
        if (c < 0x20) {
            return false;
        }
    }
    return true;
}

// Other registry editors read the file: every control character, C1 included,
// goes out in a byte list. The first line of a list holds 22 bytes and each
// further one 21; no continuation follows the last byte, since a registry
// editor drops a value whose continuation line is empty, and the value after
// it too.
constexpr RegValueStyle ExportStyle{{true, false}, {22, 21, 0, 0, true}};

// For example, root name R and sub-key A\B give R\A\B; an empty sub-key gives R alone.
WString FullPath(WStringView rootName, WStringView subKey) {
    WString path(rootName);
    if (!subKey.empty()) {
        path += u'\\';
        path += subKey;
    }
    return path;
}

// One level of the walk: a key opened for listing (or one that failed to open)
// and the index of the sub-key being visited.
struct WalkLevel {
    // Zero and unusable stand for a key whose opening failed; the walk then reports it as
    // unlistable instead of enumerating it.
    RegKey key = 0;
    bool usable = false;
    std::uint32_t index = 0;
};

} // namespace

std::optional<WString> RegExportWriter::RootName(RegKey root) {
    return RootKeyName(root);
}

bool RegExportWriter::FormatValueData(std::uint32_t type, const std::uint8_t* data, std::size_t count, WString& text) {
    text.clear();
    const RegDataForm form = AppendRegData(text, type, data, count, ExportStyle, 0);
    text.push_back(u'\n');
    const bool utf16Text = type == regtype::Sz || type == regtype::ExpandSz || type == regtype::MultiSz;
    // False only for a non-empty string value that came out as a byte list, such as text holding
    // control characters; an empty string's byte list still gives true.
    return form != RegDataForm::ByteList || !utf16Text || count == 0;
}

bool RegExportWriter::OpenForWriting(RegFileOutput& file, WStringView filePath, bool append, WStringView header) {
    if (!file.Open(TextToPath(filePath), append, form_)) {
        if (reportsCreateFailure_) {
            ui_.ShowMessage(nullptr, CreateFailedText, ProductName, mb::Ok);
        }
        return false;
    }
    // The header goes only into a new file; an appended part relies on the header already at the
    // file's top.
    if (!append) {
        file.Write(header);
    }
    return true;
}

bool RegExportWriter::WriteValues(RegKey key, const WStringView* onlyName, RegFileOutput& file) {
    bool complete = true;
    WString line;
    WString dataText;
    // Values are read by index until NoMoreItems; any other error stops at once with false,
    // leaving the lines written so far in the file.
    for (std::uint32_t index = 0;; ++index) {
        RegValue value;
        const long result = registry_.EnumValue(key, index, &value);
        if (result == regerr::NoMoreItems) {
            return complete;
        }
        if (result != regerr::Success) {
            return false;
        }
        // Matched without regard to case, and the scan goes on past a match, so every matching
        // value is written.
        if (onlyName != nullptr && !EqualsNoCase(value.name, *onlyName)) {
            continue;
        }
        // A name with a line break or other control character cannot be written, so the value is
        // skipped and the key reported incomplete.
        if (!FitsOnOneLine(value.name)) {
            complete = false;
            continue;
        }
        line.clear();
        AppendRegValueName(line, value.name);
        if (!FormatValueData(value.type, value.data.data(), value.data.size(), dataText)) {
            // The line still goes out as it is; only the output is marked, which the FormFor dry
            // runs later read through FitsEightBitForm.
            file.RequireUtf16();
        }
        line += dataText;
        file.Write(line);
    }
}

bool RegExportWriter::WriteKeySection(RegKey parent, WStringView keyName, RegFileOutput& file, WStringView fullPath) {
    RegKey key = 0;
    if (registry_.Open(parent, keyName, access::QueryValue, &key) != regerr::Success) {
        return false;
    }
    RegKeyInfo info;
    // The query only proves the key answers; a key that fails it gets no section at all.
    if (registry_.QueryInfo(key, &info) != regerr::Success) {
        registry_.Close(key);
        return false;
    }
    file.Write(u"\n[" + WString(fullPath) + u"]\n");
    const bool complete = WriteValues(key, nullptr, file);
    registry_.Close(key);
    return complete;
}

bool RegExportWriter::WalkTree(RegKey root, WStringView rootName, WStringView subKey, RegKey startKey,
                               RegFileOutput& file) {
    bool complete = true;
    WString path = FullPath(rootName, subKey);

    // The start key's own section, read through its parent.
    const auto split = subKey.rfind(u'\\');
    const WStringView parentPath = split == WStringView::npos ? WStringView() : subKey.substr(0, split);
    const WStringView keyName = split == WStringView::npos ? subKey : subKey.substr(split + 1);
    if (parentPath.empty()) {
        complete = WriteKeySection(root, keyName, file, path);
    } else {
        RegKey parent = 0;
        if (registry_.Open(root, parentPath, access::EnumerateSubKeys, &parent) == regerr::Success) {
            complete = WriteKeySection(parent, keyName, file, path);
            registry_.Close(parent);
        } else {
            complete = false;
        }
    }

    std::array<WalkLevel, MaxDepth> stack;
    std::size_t level = 0;
    // The start key, opened by the caller, is closed by the walk once its listing ends at level
    // zero.
    WalkLevel current{startKey, true, 0};
    for (;;) {
        WString name;
        // An unusable level is treated like a failed listing, so a key that could not be opened
        // for listing gets an Error line under its section.
        const long result =
            current.usable ? registry_.EnumKey(current.key, current.index, &name) : regerr::InvalidHandle;
        if (result != regerr::Success) {
            if (result != regerr::NoMoreItems) {
                // The key's sub-keys could not be listed: the file says so
                // under its section.
                file.Write(u"\nError\n");
                complete = false;
            }
            if (current.usable) {
                registry_.Close(current.key);
            }
            if (level == 0) {
                return complete;
            }
            // Back to the parent: its index moves past the finished sub-key and the path loses its
            // last part.
            current = stack[--level];
            ++current.index;
            path.erase(path.rfind(u'\\'));
            continue;
        }
        // Keys down to MaxDepth levels below the start are written; at level 100 the current key's
        // sub-keys are skipped.
        if (level == MaxDepth || !FitsOnOneLine(name)) {
            // Deeper than the walk holds, or a name no bracket line can carry:
            // the key and its sub-tree stay out of the file.
            complete = false;
            ++current.index;
            continue;
        }
        // The parent is pushed before the sub-key's section is written, so sections come out
        // parent first.
        stack[level++] = current;
        path += u'\\';
        path += name;
        if (!WriteKeySection(current.key, name, file, path)) {
            complete = false;
        }
        RegKey sub = 0;
        // A sub-key that fails to open for listing still becomes a level, so the walk reports it
        // and backs out.
        const bool usable = registry_.Open(current.key, name, access::EnumerateSubKeys, &sub) == regerr::Success;
        current = WalkLevel{sub, usable, 0};
    }
}

RegFileEncoding RegExportWriter::FormForKeyTree(RegKey root, WStringView subKey) {
    const auto rootName = RootName(root);
    RegKey start = 0;
    if (!rootName || registry_.Open(root, subKey, access::EnumerateSubKeys, &start) != regerr::Success) {
        return RegFileEncoding::EightBit;
    }
    // Never opened: the walk writes into it only so it can tell which form the text needs.
    RegFileOutput examined;
    WalkTree(root, *rootName, subKey, start, examined);
    return examined.FitsEightBitForm() ? RegFileEncoding::EightBit : RegFileEncoding::Utf16;
}

bool RegExportWriter::WriteKeyTree(RegKey root, WStringView subKey, WStringView filePath, bool append,
                                   WStringView header) {
    const auto rootName = RootName(root);
    if (!rootName) {
        return false;
    }
    RegKey start = 0;
    if (registry_.Open(root, subKey, access::EnumerateSubKeys, &start) != regerr::Success) {
        return false;
    }
    RegFileOutput file;
    if (!OpenForWriting(file, filePath, append, header)) {
        registry_.Close(start);
        return false;
    }
    const bool complete = WalkTree(root, *rootName, subKey, start, file);
    // A failed close counts as a failed export even when the walk was complete.
    return file.Close() && complete;
}

bool RegExportWriter::SingleValue(RegKey root, WStringView subKey, WStringView valueName, RegFileOutput& file) {
    RegKey key = 0;
    if (registry_.Open(root, subKey, access::QueryValue, &key) != regerr::Success) {
        return false;
    }
    RegKeyInfo info;
    if (registry_.QueryInfo(key, &info) != regerr::Success) {
        registry_.Close(key);
        return false;
    }
    file.Write(u"\n[" + FullPath(*RootName(root), subKey) + u"]\n");
    const bool complete = WriteValues(key, &valueName, file);
    registry_.Close(key);
    return complete;
}

RegFileEncoding RegExportWriter::FormForSingleValue(RegKey root, WStringView subKey, WStringView valueName) {
    if (!RootName(root)) {
        return RegFileEncoding::EightBit;
    }
    RegFileOutput examined;
    SingleValue(root, subKey, valueName, examined);
    return examined.FitsEightBitForm() ? RegFileEncoding::EightBit : RegFileEncoding::Utf16;
}

bool RegExportWriter::WriteSingleValue(RegKey root, WStringView subKey, WStringView valueName, WStringView filePath,
                                       bool append, WStringView header) {
    if (!RootName(root)) {
        return false;
    }
    RegKey listing = 0;
    // The key is only opened and closed to check that it can be listed, so a missing key creates
    // no file.
    if (registry_.Open(root, subKey, access::EnumerateSubKeys, &listing) != regerr::Success) {
        return false;
    }
    registry_.Close(listing);
    RegFileOutput file;
    if (!OpenForWriting(file, filePath, append, header)) {
        return false;
    }
    const bool complete = SingleValue(root, subKey, valueName, file);
    return file.Close() && complete;
}

} // namespace zarvo
