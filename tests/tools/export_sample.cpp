// Fills a Linux settings file with sample settings, exports them with the Export
// command, and writes what a registry must hold after importing the file, in
// the line format of tests/wine/reg_dump.cpp.
//
//   export_sample ascii|unicode OUT.reg EXPECTED.txt
//
// Or fills the settings file from such lines, in their order, as Windows' registry
// held them, and exports it the way the Linux program does, the Run section
// included when the lines hold the Run value:
//
//   export_sample from DUMP.txt OUT.reg
#include "common/PathText.h"
#include "common/Text.h"
#include "export/ExportCommand.h"
#include "platform/UserInterface.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/RegData.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace zarvo {
namespace {

// Key under the current user that Fill populates and that Dump walks to produce the expected
// lines, passed both as the path to open and as the relative name written into each line.
constexpr char16_t Settings[] = u"Software\\Zarvo Desktop";
constexpr char16_t RunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// A value under RunKey with this name is what FillFromDump looks for to decide whether the Run
// section goes into the export.
constexpr char16_t RunValue[] = u"Zarvo Desktop";

// Answers the save dialog with the given file and prints every message box.
class AnsweringUserInterface : public UserInterface {
public:
    explicit AnsweringUserInterface(WString file) : file_(std::move(file)) {}
    // Prints every message, remembers it and always answers Ok; the callers judge success only by
    // comparing last() with the success text after Run returns.
    int ShowMessage(DialogWindow*, WStringView text, WStringView, unsigned) override {
        std::printf("%s\n", ToUtf8(text).c_str());
        last_ = WString(text);
        return answer::Ok;
    }
    std::optional<WString> BrowseForFolder(DialogWindow*, WStringView) override { return std::nullopt; }
    std::optional<WString> AskSaveFile(DialogWindow*, const SaveFileRequest&) override { return file_; }
    bool OpenPath(WStringView) override { return false; }
    const WString& last() const { return last_; }

private:
    WString file_;
    WString last_;
};

// Creates or opens the key under the current user, sets one value and closes the key even when
// SetValue fails; returns false if either call returns nonzero.
bool Set(Registry& registry, WStringView path, WStringView name, std::uint32_t type, std::vector<std::uint8_t> data) {
    RegKey key = 0;
    if (registry.Create(hkey::CurrentUser, path, access::Read | access::Write, &key) != 0) {
        return false;
    }
    const bool done = registry.SetValue(key, name, type, data) == 0;
    registry.Close(key);
    return done;
}

// Byte i is i * 11 + 1 truncated to 8 bits: count 3 gives 01 0c 17, and i = 24 wraps 265 to 09.
std::vector<std::uint8_t> Sequence(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 11 + 1);
    }
    return bytes;
}

// Every Set runs even after one fails, because ok is and-ed rather than returned early; only
// "ascii" takes the first branch, and any other word gets the second set of values.
bool Fill(Registry& registry, const std::string& scenario) {
    const WString dirs = WString(Settings) + u"\\Dirs";
    bool ok = Set(registry, Settings, u"", regtype::Sz, EncodeString(u"(Default)"));
    for (const auto* name : {u"SubDir", u"Loading", u"Sort", u"Position", u"Minutes", u"Hours"}) {
        // Only "Minutes" starts with 'M', so it gets 3 and the other five names get 1.
        ok &= Set(registry, Settings, name, regtype::Dword, EncodeDword(name[0] == u'M' ? 3 : 1));
    }
    ok &= Set(registry, Settings, u"Version", regtype::Dword, EncodeDword(0x00012300));
    ok &= Set(registry, dirs, u"", regtype::Sz, EncodeString(u"(Default)"));
    ok &= Set(registry, dirs, u"Count", regtype::Dword, EncodeDword(2));
    ok &= Set(registry, RunKey, RunValue, regtype::Sz, EncodeString(u"\"C:\\Program Files\\Zarvo\\zarvo.exe\" /s"));
    if (scenario == "ascii") {
        ok &= Set(registry, dirs, u"0", regtype::Sz, EncodeString(u"C:\\Pictures"));
        ok &= Set(registry, dirs, u"1", regtype::Sz, EncodeString(u"D:\\My \"best\" \\\\pics\\"));
        ok &= Set(registry, Settings, u"Blob22", regtype::Binary, Sequence(22));
        ok &= Set(registry, Settings, u"Blob23", regtype::Binary, Sequence(23));
        ok &= Set(registry, Settings, u"Empty", regtype::Binary, {});
        ok &= Set(registry, Settings, u"Requirements", regtype::ResourceRequirementsList, Sequence(3));
        ok &= Set(registry, Settings, u"Qword", regtype::Qword, Sequence(8));
        // A Dword value holding two bytes instead of four.
        ok &= Set(registry, Settings, u"Short dword", regtype::Dword, {0x34, 0x12});
        ok &= Set(registry, Settings, u"say \"hi\"\\", regtype::Sz, EncodeString(u"quoted name"));
        ok &= Set(registry, WString(Settings) + u"\\Nested\\Deeper", u"x", regtype::Dword, EncodeDword(7));
    } else {
        ok &= Set(registry, dirs, u"0", regtype::Sz, EncodeString(u"C:\\\u0424\u043e\u0442\u043e\\caf\u00e9"));
        ok &= Set(registry, dirs, u"1", regtype::Sz, EncodeString(u"first line\r\nsecond\tline"));
        ok &= Set(registry, Settings, u"Expand", regtype::ExpandSz, EncodeString(u"%USERPROFILE%\\Pictures"));
        ok &= Set(registry, Settings, u"Multi", regtype::MultiSz, {'a', 0, 0, 0, 0x16, 0x04, 0x3e, 0x04, 0, 0, 0, 0});
        ok &= Set(registry, Settings, u"\u0418\u043c\u044f \"q\"", regtype::Sz, EncodeString(u"\u00e9\u00e8 \u20ac"));
        // A string value with no data bytes at all.
        ok &= Set(registry, Settings, u"No bytes", regtype::Sz, {});
        ok &= Set(registry, WString(Settings) + u"\\\u041a\u043b\u044e\u0447", u"x", regtype::Dword, EncodeDword(9));
    }
    return ok;
}

// Percent-escapes control bytes, '|' and '%' as two lowercase hex digits so a line splits on '|'
// and ends at its newline: a tab becomes "%09", '|' becomes "%7c". Bytes of 0x80 and above pass
// through as UTF-8.
std::string Field(WStringView text) {
    std::string out;
    for (const char c : ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '|' || c == '%') {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

// Builds "relative|name|type|hex", the data as two lowercase hex digits per byte; data {0x34,
// 0x12} ends the line with "3412", and empty data leaves the field empty.
std::string ValueLine(WStringView relative, const RegValue& value) {
    std::string line = Field(relative) + "|" + Field(value.name) + "|" + std::to_string(value.type) + "|";
    for (const auto byte : value.data) {
        char buffer[3];
        std::snprintf(buffer, sizeof buffer, "%02x", byte);
        line += buffer;
    }
    return line + "\n";
}

// Writes "relative|" for the key, then one line per value, then recurses into each subkey
// depth-first in enumeration order. Subkeys are opened by name relative to the parent key, while
// relative carries the full path for the lines. A key that will not open yields a "cannot open"
// line instead.
void Dump(Registry& registry, RegKey parent, WStringView path, const WString& relative, std::string& out) {
    RegKey key = 0;
    if (registry.Open(parent, path, access::Read, &key) != 0) {
        out += "cannot open " + Field(path) + "\n";
        return;
    }
    out += Field(relative) + "|\n";
    RegValue value;
    // Enumeration stops at the first index for which EnumValue returns nonzero.
    for (std::uint32_t i = 0; registry.EnumValue(key, i, &value) == 0; ++i) {
        out += ValueLine(relative, value);
    }
    WString name;
    for (std::uint32_t i = 0; registry.EnumKey(key, i, &name) == 0; ++i) {
        Dump(registry, key, name, relative + u"\\" + name, out);
    }
    registry.Close(key);
}

// Undoes Field(): "%xx" back to the byte.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs both hex digits after the '%'; a '%' closer to the end is copied as it is.
        if (field[i] == '%' && i + 2 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::uint8_t> HexBytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Reads whole pairs only, so an odd trailing digit is dropped and an empty field gives no
    // bytes.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Lines "KEY|" create a key, "KEY|NAME|TYPE|HEX" set a value; false on a line of neither form.
bool FillFromDump(Registry& registry, std::istream& dump, bool* hasRunValue) {
    std::string line;
    while (std::getline(dump, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        // Splitting with getline drops a trailing empty field, so "KEY|" gives only {KEY}, and
        // "KEY|NAME|TYPE|" with no data gives three fields; the append below restores the empty
        // last field, making them two and four.
        for (std::string field; std::getline(parts, field, '|');) {
            fields.push_back(field);
        }
        if (line.ends_with('|')) {
            fields.emplace_back();
        }
        const WString path = FromUtf8(Unescape(fields.empty() ? std::string() : fields[0]));
        // A key line creates the key and closes it at once, so keys without values survive into
        // the export.
        if (fields.size() == 2 && fields[1].empty()) {
            RegKey key = 0;
            if (registry.Create(hkey::CurrentUser, path, access::Read | access::Write, &key) != 0) {
                return false;
            }
            registry.Close(key);
        } else if (fields.size() == 4) {
            const WString name = FromUtf8(Unescape(fields[1]));
            if (!Set(registry, path, name, static_cast<std::uint32_t>(std::stoul(fields[2])), HexBytes(fields[3]))) {
                return false;
            }
            *hasRunValue = *hasRunValue || (path == RunKey && name == RunValue);
        } else {
            // The dump format has exactly two line shapes; anything else stops the fill.
            std::fprintf(stderr, "not a dump line: %s\n", line.c_str());
            return false;
        }
    }
    return true;
}

// The settings file and autostart folder live in the given scratch directory. Run receives true
// only when the dump held the Run value, and the status is 0 only if the last message was the
// success text.
int ExportFromDump(const std::filesystem::path& dir, const char* dumpFile, const char* outFile) {
    RegFileRegistry registry(dir / "registry.reg", dir / "autostart");
    std::ifstream dump(dumpFile, std::ios::binary);
    bool hasRunValue = false;
    if (!dump || !FillFromDump(registry, dump, &hasRunValue)) {
        std::fprintf(stderr, "cannot fill the settings file from %s\n", dumpFile);
        return 1;
    }
    AnsweringUserInterface ui(PathToText(std::filesystem::absolute(outFile)));
    ExportCommand(registry, ui).Run(nullptr, hasRunValue);
    return ui.last() == u"Settings exported successfully!" ? 0 : 1;
}

int Main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: export_sample ascii|unicode OUT.reg EXPECTED.txt\n"
                             "       export_sample from DUMP.txt OUT.reg\n");
        return 2;
    }
    const std::string scenario = argv[1];
    std::random_device random;
    // A random suffix keeps concurrent runs from sharing a settings file.
    const auto dir = std::filesystem::temp_directory_path() / ("zarvo-export-sample-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    int status = 1;
    // Only the exact word "from" selects the dump path; every other word goes to Fill.
    if (scenario == "from") {
        status = ExportFromDump(dir, argv[2], argv[3]);
    } else {
        RegFileRegistry registry(dir / "registry.reg", dir / "autostart");
        if (!Fill(registry, scenario)) {
            std::fprintf(stderr, "cannot fill the settings file\n");
        } else {
            AnsweringUserInterface ui(PathToText(std::filesystem::absolute(argv[2])));
            ExportCommand(registry, ui).Run(nullptr, true);
            std::string expected;
            // The expected lines come from the same registry the export read, after the export has
            // run.
            Dump(registry, hkey::CurrentUser, Settings, Settings, expected);
            RegKey run = 0;
            // The Run value is appended as a single value line with RunKey as its path and no key
            // line before it, since Dump only walks the Settings tree.
            if (registry.Open(hkey::CurrentUser, RunKey, access::Read, &run) == 0) {
                std::uint32_t type = 0;
                RegValue value;
                value.name = RunValue;
                if (registry.QueryValue(run, RunValue, &type, &value.data) == 0) {
                    value.type = type;
                    expected += ValueLine(RunKey, value);
                }
                registry.Close(run);
            }
            std::ofstream(argv[3], std::ios::binary) << expected;
            status = ui.last() == u"Settings exported successfully!" ? 0 : 1;
        }
    }
    // The error_code overload keeps a failed cleanup from throwing and replacing the status.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}

} // namespace
} // namespace zarvo

int main(int argc, char** argv) {
    return zarvo::Main(argc, argv);
}
