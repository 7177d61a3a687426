/*
 * Recognises the start switch and turns an argument vector into the command-line text it is tested
 * against.
 */
#include "app/StartSwitch.h"

namespace zarvo {

bool IsStartSwitch(WStringView commandLine) {
    return EqualsNoCase(commandLine, u"-S") || EqualsNoCase(commandLine, u"/S");
}

WString CommandLineFromArguments(const std::vector<std::string>& arguments) {
    WString line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A blank only between arguments, so {"-S"} gives exactly "-S", and no arguments give
        // empty text.
        if (i > 0) {
            line += u' ';
        }
        line += FromUtf8(arguments[i]);
    }
    return line;
}

} // namespace zarvo
