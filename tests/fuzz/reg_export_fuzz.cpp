// libFuzzer target of the .reg writer. Each input is one registry value: its
// data text must read back as the same type and bytes, and the whole export of
// a key holding it (through a real settings file) must keep the file's line structure:
// one bracket line per key and one value line per value, whatever the names
// and data hold.
#include "common/Hex.h"
#include "common/PathText.h"
#include "common/Text.h"
#include "export/RegExportWriter.h"
#include "platform/UserInterface.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "settings/RegData.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace zarvo {
namespace {

// Prints the reason before aborting, so the crash libFuzzer records says which check failed.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "reg_export_fuzz: %s\n", what);
    std::abort();
}

// The writer promises lower-case digits: an upper-case one is a fault here.
int HexDigit(char16_t c) {
    // Upper-case A to F become -1, the same failure value the callers test for with digit < 0.
    return c >= u'A' && c <= u'F' ? -1 : HexValue(c);
}

// Reads a data text back the way a registry editor does, strictly.
void CheckReadsBack(std::uint32_t type, const std::vector<std::uint8_t>& data, const WString& text) {
    // The final '\n' also guarantees that the byte loop below, which runs until it meets '\n',
    // stops inside the text.
    if (text.empty() || text.back() != u'\n') {
        Fail("data text does not end its line");
    }
    std::size_t at = 0;
    std::uint32_t readType = 0;
    std::vector<std::uint8_t> bytes;
    if (text[0] == u'"') {
        WString value;
        for (at = 1; at < text.size() && text[at] != u'"'; ++at) {
            if (text[at] == u'\\') {
                ++at;
                if (at >= text.size() || (text[at] != u'\\' && text[at] != u'"')) {
                    Fail("unknown escape");
                }
            }
            // Applies to an escaped character too, so both C0 and C1 control characters are
            // rejected whether or not they are escaped.
            if (text[at] < 0x20 || (text[at] >= 0x7F && text[at] <= 0x9F)) {
                Fail("control character between quotes");
            }
            value.push_back(text[at]);
        }
        // Here at is on the closing quote, and only the quote and '\n' may follow: for "ab" the
        // text is 5 units, at is 3, and 3 + 2 = 5. Without a closing quote, at equals the size and
        // this fails too.
        if (at + 2 != text.size()) {
            Fail("text after the closing quote");
        }
        readType = regtype::Sz;
        bytes = EncodeString(value);
    } else if (text.starts_with(u"dword:")) {
        // Six units of "dword:", eight digits and '\n' make 15.
        if (text.size() != 15) {
            Fail("dword of other than eight digits");
        }
        std::uint32_t number = 0;
        for (at = 6; at < 14; ++at) {
            const int digit = HexDigit(text[at]);
            if (digit < 0) {
                Fail("bad dword digit");
            }
            number = number << 4 | static_cast<std::uint32_t>(digit);
        }
        readType = regtype::Dword;
        bytes = EncodeDword(number);
    } else {
        if (text.starts_with(u"hex:")) {
            readType = regtype::Binary;
            at = 4;
        } else if (text.starts_with(u"hex(")) {
            // The digits between the brackets are the type: "hex(7):" gives 7, and "hex():" leaves
            // at at 4 and fails.
            for (at = 4; at < text.size() && HexDigit(text[at]) >= 0; ++at) {
                readType = readType << 4 | static_cast<std::uint32_t>(HexDigit(text[at]));
            }
            if (at == 4 || text.compare(at, 2, u"):") != 0) {
                Fail("bad hex(N): prefix");
            }
            at += 2;
        } else {
            Fail("unknown data text");
        }
        // Each byte is two digits and a comma, the last included. "hex:\n" never enters the loop
        // and reads back as no bytes.
        while (text[at] != u'\n') {
            if (at + 3 > text.size() || HexDigit(text[at]) < 0 || HexDigit(text[at + 1]) < 0 || text[at + 2] != u',') {
                Fail("bad byte group");
            }
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(text[at]) << 4 | HexDigit(text[at + 1])));
            at += 3;
            if (text[at] == u'\\') {
                // A break may come only after byte 22, 43, 64 and so on (count % 21 == 1, from 22
                // up). It must be a backslash, '\n' and then the next byte at once, with no blank
                // line or indent.
                if (bytes.size() % 21 != 1 || bytes.size() < 22 || text[at + 1] != u'\n' || text[at + 2] == u'\n') {
                    Fail("continuation in the wrong place");
                }
                at += 2;
            } else if (text[at] != u'\n' && bytes.size() % 21 == 1 && bytes.size() > 1) {
                Fail("missing continuation");
            }
        }
        if (at + 1 != text.size()) {
            Fail("text after the byte list");
        }
    }
    // Both the type and every byte must match what was formatted.
    if (readType != type || bytes != data) {
        Fail("data text reads back as another value");
    }
}

// Answers every message with Ok and declines every folder, save and open request, so the writer
// never waits for a person.
class SilentUserInterface : public UserInterface {
public:
    int ShowMessage(DialogWindow*, WStringView, WStringView, unsigned) override { return answer::Ok; }
    std::optional<WString> BrowseForFolder(DialogWindow*, WStringView) override { return std::nullopt; }
    std::optional<WString> AskSaveFile(DialogWindow*, const SaveFileRequest&) override { return std::nullopt; }
    bool OpenPath(WStringView) override { return false; }
};

// A directory with a random suffix, so fuzzer processes running side by side do not share a
// settings file.
struct Sandbox {
    Sandbox() {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() / ("zarvo-export-fuzz-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        registry = std::make_unique<RegFileRegistry>(dir / "registry.reg");
    }
    ~Sandbox() {
        // The registry object is destroyed before its directory is removed.
        registry.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
    std::unique_ptr<RegFileRegistry> registry;
};

// A function-local static: one sandbox per process, made on the first input, reused by every later
// one and removed at exit.
Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

// The file's text as UTF-16 units, with the checks of its form.
WString ReadExport(const std::filesystem::path& file, RegFileEncoding form) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    WString text;
    if (form == RegFileEncoding::Utf16) {
        // UTF-16 output must start with the little-endian mark FF FE and have an even length.
        if (!bytes.starts_with("\xFF\xFE") || bytes.size() % 2 != 0) {
            Fail("UTF-16 file without its byte-order mark");
        }
        for (std::size_t i = 2; i < bytes.size(); i += 2) {
            // Little-endian: the low byte comes first.
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
    } else {
        for (const char c : bytes) {
            // Where char is signed, bytes from 0x80 up are negative and fail the < 0x20 test;
            // where it is unsigned they fail > 0x7E.
            if ((c < 0x20 || c > 0x7E) && c != '\r' && c != '\n') {
                Fail("8-bit file with a byte beyond printable ASCII");
            }
            text.push_back(static_cast<char16_t>(c));
        }
    }
    return text;
}

void CheckLineStructure(const WString& text, std::size_t keys, std::size_t values) {
    std::size_t brackets = 0;
    std::size_t valueLines = 0;
    bool continued = false;
    std::size_t start = 0;
    for (std::size_t line = 0; start < text.size(); ++line) {
        const auto end = text.find(u"\r\n", start);
        if (end == WString::npos) {
            Fail("last line without CR LF");
        }
        const WStringView content(text.data() + start, end - start);
        if (content.find_first_of(u"\r\n") != WStringView::npos) {
            Fail("line break inside a line");
        }
        // The two header lines, blank lines and any line after one ending in a backslash are not
        // counted.
        const bool kindFree = line < 2 || content.empty() || continued; // header, blank, continuation
        if (!kindFree && content.front() == u'[') {
            ++brackets;
        } else if (!kindFree && (content.front() == u'"' || content.front() == u'@')) {
            ++valueLines;
        } else if (!kindFree) {
            Fail("line of no known kind");
        }
        // Decides whether the next line continues this one.
        continued = !content.empty() && content.back() == u'\\';
        start = end + 2;
    }
    if (brackets != keys || valueLines != values) {
        Fail("sections or values other than those of the registry");
    }
}

} // namespace
} // namespace zarvo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    using namespace zarvo;
    if (size < 6) {
        return 0;
    }
    // type (1 byte, 12 and up folded onto 0x10..), name length, key name length, then name, key name, data.
    const std::uint32_t type = input[0] < 12 ? input[0] : 0x10u + input[0];
    const std::size_t nameLength = input[1] % 16;
    const std::size_t keyLength = input[2] % 8;
    // The data is everything after the three header bytes. Its first bytes also become the names
    // below.
    std::vector<std::uint8_t> data(input + 3, input + size);
    WString text;
    RegExportWriter::FormatValueData(type, data.data(), data.size(), text);
    CheckReadsBack(type, data, text);

    // Names as UTF-16 units taken from the data.
    if (data.size() < 2 * (nameLength + keyLength)) {
        return 0;
    }
    WString name;
    WString keyName;
    for (std::size_t i = 0; i < nameLength + keyLength; ++i) {
        const auto unit = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        (i < nameLength ? name : keyName).push_back(unit);
    }
    // One key below the base: a separator in the key name would make a path of
    // several keys, which the counts below and the clean-up do not expect.
    std::replace(keyName.begin(), keyName.end(), u'\\', u'|');
    Sandbox& sandbox = TheSandbox();
    Registry& registry = *sandbox.registry;
    const WString base = u"Software\\Fuzz";
    const WString path = keyName.empty() ? base : base + u"\\" + keyName;
    RegKey key = 0;
    if (registry.Create(hkey::CurrentUser, path, access::Read | access::Write, &key) != 0) {
        return 0;
    }
    // A value the registry refuses still gets exported, but then no value line is expected.
    const bool stored = registry.SetValue(key, name, type, data) == 0;
    registry.Close(key);

    SilentUserInterface ui;
    RegExportWriter writer(registry, ui);
    writer.SetForm(writer.FormForKeyTree(hkey::CurrentUser, base));
    const auto file = sandbox.dir / "out.reg";
    // The two-line header matches the two lines CheckLineStructure leaves uncounted.
    const bool complete = writer.WriteKeyTree(hkey::CurrentUser, base, PathToText(file), false, u"H\nH\n");
    if (!complete) {
        Fail("export of a stored value failed");
    }
    // The base key always gives one bracket line, and a key name adds a second for the child.
    CheckLineStructure(ReadExport(file, writer.form()), keyName.empty() ? 1 : 2, stored ? 1 : 0);

    // The child is deleted before Fuzz itself, so the next input starts without either key.
    RegKey software = 0;
    if (registry.Open(hkey::CurrentUser, u"Software", access::Read | access::Write, &software) == 0) {
        if (!keyName.empty()) {
            RegKey fuzz = 0;
            if (registry.Open(software, u"Fuzz", access::Read | access::Write, &fuzz) == 0) {
                registry.DeleteKey(fuzz, keyName);
                registry.Close(fuzz);
            }
        }
        registry.DeleteKey(software, u"Fuzz");
        registry.Close(software);
    }
    return 0;
}
