#include "export/RegExportWriter.h"

#include "settings/RegistryRoots.h"

#include "common/PathText.h"
#include "common/Product.h"
#include "export/RegFileOutput.h"
#include "platform/UserInterface.h"

#include <array>

namespace zarvo {

namespace {

constexpr char16_t CreateFailedText[] = u"Error while creating the file";

// A line break, or a character the importing editor would cut a string at,
// cannot stand inside a quoted name or between brackets.
bool FitsOnOneLine(WStringView name) {
    for (const char16_t c : name) {
        if (c < 0x20) {
            return false;
        }
    }
    return true;
}

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

WString Escaped(WStringView text) {
    WString out;
    out.reserve(text.size() + 2);
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'"') {
            out.push_back(u'\\');
        }
        out.push_back(c);
    }
    return out;
}

// The text of a REG_SZ value when it can be written between quotes and read
// back as the same bytes: UTF-16 units with exactly one terminating zero at the
// end and no control character. Anything else goes out as a byte list.
std::optional<WString> QuotableString(const std::uint8_t* data, std::size_t count) {
    if (count < 2 || count % 2 != 0) {
        return std::nullopt;
    }
    WString text;
    text.reserve(count / 2);
    for (std::size_t i = 0; i < count; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    if (text.back() != u'\0') {
        return std::nullopt;
    }
    text.pop_back();
    for (const char16_t c : text) {
        if (IsControl(c)) {
            return std::nullopt;
        }
    }
    return text;
}

void AppendHex(WString& out, std::uint32_t value, int digits) {
    static constexpr char16_t Digits[] = u"0123456789abcdef";
    WString part;
    do {
        part.insert(part.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(part.size()) < digits) {
        part.insert(0, static_cast<std::size_t>(digits) - part.size(), u'0');
    }
    out += part;
}

// 22 bytes on the first line, 21 on each further one. No continuation follows
// the last byte: a registry editor drops a value whose continuation line is
// empty, and the value after it too.
void AppendByteList(WString& out, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        AppendHex(out, data[i], 2);
        out.push_back(u',');
        if (i != 0 && i % 21 == 0 && i + 1 < count) {
            out += u"\\\n";
        }
    }
    out.push_back(u'\n');
}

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
    switch (type) {
    case regtype::Sz:
        if (const auto quotable = QuotableString(data, count)) {
            text = u"\"" + Escaped(*quotable) + u"\"\n";
            return true;
        }
        break;
    case regtype::Dword:
        // Only a DWORD of exactly four bytes reads back the same from the dword: form.
        if (count == 4) {
            text = u"dword:";
            AppendHex(text,
                      static_cast<std::uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                          (static_cast<std::uint32_t>(data[3]) << 24),
                      8);
            text.push_back(u'\n');
            return true;
        }
        break;
    case regtype::Binary:
        text = u"hex:";
        AppendByteList(text, data, count);
        return true;
    default:
        break;
    }
    // Registry editors read the number in hex(...) as hexadecimal: type 10
    // must be written hex(a), or it comes back as type 16.
    text = u"hex(";
    AppendHex(text, type, 1);
    text += u"):";
    AppendByteList(text, data, count);
    const bool utf16Text = type == regtype::Sz || type == regtype::ExpandSz || type == regtype::MultiSz;
    return !utf16Text || count == 0;
}

bool RegExportWriter::OpenForWriting(RegFileOutput& file, WStringView filePath, bool append, WStringView header) {
    if (!file.Open(TextToPath(filePath), append, form_)) {
        ui_.ShowMessage(nullptr, CreateFailedText, ProductName, mb::Ok);
        return false;
    }
    if (!append) {
        file.Write(header);
    }
    return true;
}

bool RegExportWriter::WriteValues(RegKey key, const WStringView* onlyName, RegFileOutput& file) {
    bool complete = true;
    WString line;
    WString dataText;
    for (std::uint32_t index = 0;; ++index) {
        RegValue value;
        const long result = registry_.EnumValue(key, index, &value);
        if (result == regerr::NoMoreItems) {
            return complete;
        }
        if (result != regerr::Success) {
            return false;
        }
        if (onlyName != nullptr && !EqualsNoCase(value.name, *onlyName)) {
            continue;
        }
        if (!FitsOnOneLine(value.name)) {
            complete = false;
            continue;
        }
        line = value.name.empty() ? WString(u"@=") : u"\"" + Escaped(value.name) + u"\"=";
        if (!FormatValueData(value.type, value.data.data(), value.data.size(), dataText)) {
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
    WalkLevel current{startKey, true, 0};
    for (;;) {
        WString name;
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
            current = stack[--level];
            ++current.index;
            path.erase(path.rfind(u'\\'));
            continue;
        }
        if (level == MaxDepth || !FitsOnOneLine(name)) {
            // Deeper than the walk holds, or a name no bracket line can carry:
            // the key and its sub-tree stay out of the file.
            complete = false;
            ++current.index;
            continue;
        }
        stack[level++] = current;
        path += u'\\';
        path += name;
        if (!WriteKeySection(current.key, name, file, path)) {
            complete = false;
        }
        RegKey sub = 0;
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
