/*
 * Turns a Windows-style command line into a desktop entry. ProgramArguments splits the line,
 * ExecLine quotes and escapes each argument for the Exec key, and EntryText adds the entry's fixed
 * keys. Apply writes the result through AtomicFile, or removes the entry when there is no program
 * to start.
 */
#include "platform/linux/settings/AutostartMirror.h"

#include "common/Product.h"
#include "platform/linux/settings/AtomicFile.h"

namespace zarvo {

namespace {

bool IsWindowsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool NeedsQuotes(std::string_view argument) {
    // The reserved characters of the Exec key, plus "=", which the program
    // part may not hold unquoted, and the empty argument, which would vanish.
    return argument.empty() || argument.find_first_of(" \t\n\r\"'\\><~|&;$*?#()`=") != std::string_view::npos;
}

// The string-value escapes of a desktop file, applied after the quoting.
void AppendEscaped(std::string& out, char c) {
    switch (c) {
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\r':
        out += "\\r";
        break;
    case '%':
        out += "%%"; // a literal percent sign, not a field code
        break;
    default:
        out.push_back(c);
    }
}

} // namespace

// The program name ends at the first blank outside quotes, and quotes in it only group, so its
// backslashes stay literal. "C:\My App\a.exe" x gives C:\My App\a.exe and x. An empty line gives
// one empty program name.
std::vector<WString> AutostartMirror::SplitWindowsCommandLine(WStringView line) {
    std::vector<WString> arguments;
    std::size_t i = 0;
    // The program name: no escapes, quotes only group.
    WString program;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && IsWindowsBlank(c)) {
            break;
        } else {
            program.push_back(c);
        }
    }
    arguments.push_back(program);
    while (true) {
        while (i < line.size() && IsWindowsBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        WString argument;
        quoted = false;
        while (i < line.size() && (quoted || !IsWindowsBlank(line[i]))) {
            if (line[i] == u'\\') {
                // Backslashes count only before a quote. 2n of them give n and the quote then
                // groups; 2n+1 give n and a literal quote. So three followed by a quote give one
                // backslash and a quote, and backslashes elsewhere stay as they are.
                std::size_t slashes = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++slashes, ++i;
                }
                if (i < line.size() && line[i] == u'"') {
                    argument.append(slashes / 2, u'\\');
                    if (slashes % 2 == 1) {
                        argument.push_back(u'"');
                        ++i;
                    }
                } else {
                    argument.append(slashes, u'\\');
                }
                continue;
            }
            if (line[i] == u'"') {
                // Inside quotes, "" is a literal quote and stays inside.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument.push_back(u'"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument.push_back(line[i++]);
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::vector<WString> AutostartMirror::ProgramArguments(WStringView line) {
    // A quoted program followed only by a space and /s or -s in either case is split directly. The
    // text between the first and last quotes is the program and the last two characters are the
    // switch, so "C:\a.exe" /s gives C:\a.exe and /s.
    if (line.size() >= 5 && line.front() == u'"') {
        const WStringView tail = line.substr(line.size() - 4);
        if (tail == u"\" /s" || tail == u"\" -s" || tail == u"\" /S" || tail == u"\" -S") {
            return {WString(line.substr(1, line.size() - 5)), WString(tail.substr(2))};
        }
    }
    return SplitWindowsCommandLine(line);
}

std::string AutostartMirror::ExecLine(const std::vector<WString>& arguments) {
    std::string out;
    for (std::size_t n = 0; n < arguments.size(); ++n) {
        if (n != 0) {
            out.push_back(' ');
        }
        const std::string argument = ToUtf8(arguments[n]);
        // Unquoted arguments still pass the string escapes, so 50% becomes 50%%.
        if (!NeedsQuotes(argument)) {
            for (char c : argument) {
                AppendEscaped(out, c);
            }
            continue;
        }
        out.push_back('"');
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                AppendEscaped(out, '\\');
            }
            AppendEscaped(out, c);
        }
        out.push_back('"');
    }
    return out;
}

std::string AutostartMirror::EntryText(const std::vector<WString>& arguments) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" ZARVO_PRODUCT_NAME "\n"
           "Exec=" +
           ExecLine(arguments) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

int AutostartMirror::Apply(const std::optional<WString>& commandLine) const {
    const auto arguments = commandLine ? ProgramArguments(*commandLine) : std::vector<WString>{};
    // An empty command line, or an empty program name, removes the entry.
    if (arguments.empty() || arguments.front().empty()) {
        return AtomicFile::Remove(EntryPath()); // nothing to start
    }
    if (const int result = AtomicFile::MakeFolders(dir_); result != 0) {
        return result;
    }
    return AtomicFile::Replace(EntryPath(), EntryText(arguments), 0644, FolderRule::UsersOwn);
}

} // namespace zarvo
