#include "platform/linux/settings/RegFileFormat.h"

#include "common/Hex.h"
#include "settings/RegValueText.h"
#include "settings/RegistryRoots.h"

namespace zarvo {

namespace {

// The file is UTF-8: a quoted string needs a UTF-8 form, and the C1 controls
// may stay between quotes. A line of a byte list holds the bytes that fit in
// 76 columns with their commas, then a backslash; each further line starts
// with two blanks.
constexpr RegValueStyle kStyle{{false, true}, {0, 0, 76, 2, false}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Reads a quoted text with the \\ and \" escapes from the start of `text`;
// leaves `text` after the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
                return std::nullopt;
            }
            out.push_back(text[++i]);
            continue;
        }
        out.push_back(c);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ParseByteList(std::string_view list) {
    std::vector<std::uint8_t> bytes;
    list = TrimLeft(TrimRight(list));
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = TrimLeft(TrimRight(list.substr(0, comma)));
        const auto byte = item.size() == 2 ? ParseHex(item) : std::nullopt;
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::string_view::npos) {
            break;
        }
        list = TrimLeft(list.substr(comma + 1));
        if (list.empty()) {
            return std::nullopt; // a comma with no byte after it: the list went on somewhere
        }
    }
    return bytes;
}

struct ParsedData {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

// The text after "=": a quoted string, dword:, hex: or hex(N):, with the
// continuation lines of a byte list already joined.
std::optional<ParsedData> ParseData(std::string_view text) {
    if (!text.empty() && text.front() == '"') {
        auto quoted = TakeQuoted(text);
        if (!quoted || !TrimRight(text).empty()) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> data;
        for (char16_t unit : FromUtf8(*quoted)) {
            data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            data.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        data.push_back(0);
        data.push_back(0);
        return ParsedData{regtype::Sz, std::move(data)};
    }
    if (text.substr(0, 6) == "dword:") {
        const auto number = ParseHex(TrimRight(text.substr(6)));
        if (!number) {
            return std::nullopt;
        }
        return ParsedData{regtype::Dword,
                          {static_cast<std::uint8_t>(*number), static_cast<std::uint8_t>(*number >> 8),
                           static_cast<std::uint8_t>(*number >> 16), static_cast<std::uint8_t>(*number >> 24)}};
    }
    std::uint32_t type = regtype::Binary;
    if (text.substr(0, 4) == "hex:") {
        text.remove_prefix(4);
    } else if (text.substr(0, 4) == "hex(") {
        const std::size_t close = text.find("):");
        const auto number = close == std::string_view::npos ? std::nullopt : ParseHex(text.substr(4, close - 4));
        if (!number) {
            return std::nullopt;
        }
        type = *number;
        text.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = ParseByteList(text);
    if (!bytes) {
        return std::nullopt;
    }
    return ParsedData{type, std::move(*bytes)};
}

std::optional<std::vector<WString>> SplitSectionPath(std::string_view text) {
    std::vector<WString> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('\\', start);
        const std::string_view part = text.substr(start, slash - start);
        if (part.empty()) {
            return std::nullopt;
        }
        parts.push_back(FromUtf8(part));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

void AppendValue(std::string& out, const RegValue& value) {
    WString head;
    AppendRegValueName(head, value.name);
    const std::string headText = ToUtf8(head);
    WString data;
    AppendRegData(data, value.type, value.data.data(), value.data.size(), kStyle, headText.size());
    out += headText;
    out += ToUtf8(data);
    out.push_back('\n');
}

void AppendKey(std::string& out, const std::string& path, const RegFileKey& key, bool isRoot) {
    if (!isRoot || !key.values.empty()) {
        out += "\n[" + path + "]\n";
        for (const RegValue& value : key.values) {
            AppendValue(out, value);
        }
    }
    for (const RegFileKey& child : key.children) {
        AppendKey(out, path + "\\" + ToUtf8(child.name), child, false);
    }
}

// regedit on Windows writes UTF-16LE with a byte-order mark. Nothing when the
// units are not whole: an odd count, or a surrogate without its other half,
// which has no UTF-8 form to parse and could not be written back the same.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    WString units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (low || (high && (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF))) {
            return std::nullopt;
        }
        i += high ? 1 : 0;
    }
    return ToUtf8(units);
}

std::optional<RegFileTree> ParseUtf8(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Every line ends with its line break: a last line without one is a file
    // cut short, whose last value may have lost digits or characters.
    if (text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    RegFileTree tree;
    RegFileKey* current = nullptr;
    bool sawHeader = false;
    std::size_t position = 0;
    auto nextLine = [&](std::string_view& line) {
        if (position >= text.size()) {
            return false;
        }
        const std::size_t end = text.find('\n', position);
        line = text.substr(position, end - position);
        position = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    };
    std::string_view line;
    while (nextLine(line)) {
        if (!sawHeader) {
            if (line != RegFileFormat::kHeader) {
                return std::nullopt;
            }
            sawHeader = true;
            continue;
        }
        const std::string_view trimmed = TrimLeft(TrimRight(line));
        if (trimmed.empty() || trimmed.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // A section's name runs to the last "]" of the line: key names may hold "]" themselves.
            if (line.size() < 2 || line.back() != ']') {
                return std::nullopt;
            }
            auto parts = SplitSectionPath(line.substr(1, line.size() - 2));
            if (!parts || !IsRootKeyName(parts->front())) {
                return std::nullopt;
            }
            const WString root = parts->front();
            parts->erase(parts->begin());
            current = &tree.FindOrCreate(root, *parts);
            continue;
        }
        if (current == nullptr) {
            return std::nullopt;
        }
        std::string_view rest = line;
        WString name;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            auto quoted = TakeQuoted(rest);
            if (!quoted) {
                return std::nullopt;
            }
            name = FromUtf8(*quoted);
        }
        rest = TrimLeft(rest);
        if (rest.empty() || rest.front() != '=') {
            return std::nullopt;
        }
        rest = TrimLeft(rest.substr(1));
        // A byte list may go on over lines that end in a backslash.
        std::string joined(rest);
        while (TrimRight(joined).size() != 0 && TrimRight(joined).back() == '\\' && joined.substr(0, 1) != "\"") {
            joined = std::string(TrimRight(joined));
            joined.pop_back();
            std::string_view more;
            if (!nextLine(more)) {
                return std::nullopt;
            }
            joined += TrimLeft(more);
        }
        auto parsed = ParseData(joined);
        if (!parsed) {
            return std::nullopt;
        }
        current->SetValue(name, parsed->type, std::move(parsed->data));
    }
    if (!sawHeader) {
        return std::nullopt;
    }
    return tree;
}

} // namespace

bool RegFileFormat::IsPlainString(const std::vector<std::uint8_t>& data) {
    return RegQuotableString(data.data(), data.size(), kStyle.quoting).has_value();
}

bool RegFileFormat::IsPlainText(WStringView text) {
    return IsRegQuotable(text, kStyle.quoting);
}

std::optional<RegFileTree> RegFileFormat::Parse(std::string_view text) {
    if (text.substr(0, 2) == "\xFF\xFE") {
        const auto utf8 = Utf16ToUtf8(text.substr(2));
        return utf8 ? ParseUtf8(*utf8) : std::nullopt;
    }
    return ParseUtf8(text);
}

std::string RegFileFormat::Serialise(const RegFileTree& tree) {
    std::string out(kHeader);
    out.push_back('\n');
    for (const RegFileKey& root : tree.Roots()) {
        AppendKey(out, ToUtf8(root.name), root, true);
    }
    return out;
}

} // namespace zarvo
