#include "platform/linux/settings/RegFileWhole.h"

#include "platform/linux/settings/RegFileFormat.h"
#include "settings/RegData.h"
#include "settings/SettingsKeys.h"

#include <algorithm>

namespace zarvo {

namespace {

// The position a folder-list value name stands for; nothing when the name
// is not a number at all, a negative one when it is digits no list writes.
std::optional<std::int64_t> EntryNumber(WStringView name) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    if ((name.size() > 1 && name.front() == u'0') || name.size() > 10) {
        return -1; // "01" or beyond any Count: a list no one wrote in full
    }
    std::int64_t number = 0;
    for (const char16_t c : name) {
        number = number * 10 + (c - u'0');
    }
    return number;
}

// Count's numbered values are exactly "0" to "Count-1". A Count that is
// missing or not a DWORD is not a cut: the start-up tells the user of it.
bool FolderListAgrees(const RegFileTree& tree) {
    const RegFileKey* dirs = tree.Find(u"HKEY_CURRENT_USER", {keys::Software, keys::ProgramName, keys::DirsName});
    const RegValue* count = dirs == nullptr ? nullptr : dirs->FindValue(keys::Count);
    const auto expected = count == nullptr || count->type != regtype::Dword ? std::nullopt : DecodeDword(count->data);
    if (!expected) {
        return true;
    }
    std::uint64_t numbered = 0;
    for (const RegValue& value : dirs->values) {
        const auto number = EntryNumber(value.name);
        if (!number) {
            continue;
        }
        if (*number < 0 || *number >= static_cast<std::int64_t>(*expected)) {
            return false;
        }
        ++numbered; // value names are unique, so Count of them in range are all of them
    }
    return numbered == *expected;
}

} // namespace

std::optional<RegFileTree> ReadWholeSettings(std::string_view content, const std::vector<std::string>& written) {
    for (const std::string& mine : written) {
        if (content == mine) {
            return content.empty() ? RegFileTree::Fresh() : RegFileFormat::Parse(content);
        }
    }
    for (const std::string& mine : written) {
        if (content.size() < mine.size() && std::string_view(mine).substr(0, content.size()) == content) {
            return std::nullopt;
        }
    }
    if (content.empty()) {
        return RegFileTree::Fresh();
    }
    auto tree = RegFileFormat::Parse(content);
    if (!tree || !FolderListAgrees(*tree)) {
        return std::nullopt;
    }
    return tree;
}

} // namespace zarvo
