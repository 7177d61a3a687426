#pragma once

// The log that dirlist_churn writes and the kill test reads: one line per
// list, a word and the entries after it, each behind a tab.
//   start  the list as loaded when it began
//   next   the list that the change under way makes
//   done   the list once that change is made

#include "common/Text.h"

#include <string>
#include <vector>

namespace zarvo::churn {

inline std::string Line(const char* word, const std::vector<WString>& entries) {
    std::string line = word;
    for (const WString& entry : entries) {
        line += '\t' + ToUtf8(entry);
    }
    return line + '\n';
}

struct LogLine {
    std::string word;
    std::vector<WString> entries;
};

// Complete lines only: a line cut by the kill is not part of the log.
inline std::vector<LogLine> ParseLog(const std::string& text) {
    std::vector<LogLine> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        LogLine parsed;
        std::size_t field = line.find('\t');
        parsed.word = line.substr(0, field);
        while (field != std::string::npos) {
            const std::size_t next = line.find('\t', field + 1);
            parsed.entries.push_back(
                FromUtf8(line.substr(field + 1, next == std::string::npos ? next : next - field - 1)));
            field = next;
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

} // namespace zarvo::churn
