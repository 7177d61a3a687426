#pragma once

#include "platform/linux/settings/RegFileTree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// Whether the bytes of a settings file can be used whole. A file that reads
// whole is the user's and is used as it stands, whoever wrote it and however
// long it is. It is not whole when:
// - it is not a settings file in every line (a garbled line, a last line
//   without its end, a byte list that ends in a continuation), see RegFileFormat;
// - the folder list's Count disagrees with its numbered entries: a list that
//   was cut between its lines;
// - it is a strict prefix of what the program last wrote (`written`, from the
//   lock file): a file cut short, which may well still read as a settings file.
// What the program wrote itself is used as it is, Count and all: between two
// of its writes the folder list may pass through such states, and it mends them.
// Nothing when not whole; a file that is empty and is not a cut of the
// program's is a new settings file.
std::optional<RegFileTree> ReadWholeSettings(std::string_view content, const std::vector<std::string>& written);

} // namespace zarvo
