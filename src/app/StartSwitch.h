#pragma once

#include "common/Text.h"

#include <string>
#include <vector>

namespace zarvo {

// The program's only switch: the whole command line is "-S" or "/S" in any
// letter case. Anything more (a trailing blank, a second argument) is not it.
bool IsStartSwitch(WStringView commandLine);

// The command-line text after the program name, as Windows hands it to the
// program, rebuilt from an argument vector: the arguments joined by one blank.
WString CommandLineFromArguments(const std::vector<std::string>& arguments);

} // namespace zarvo
