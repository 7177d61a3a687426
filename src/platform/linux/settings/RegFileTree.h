#pragma once

#include "platform/Registry.h"

#include <optional>
#include <vector>

namespace zarvo {

// One key of the settings file with its values and sub-keys, in the order they were
// made: that order is the enumeration order the callers see.
struct RegFileKey {
    WString name;
    std::vector<RegValue> values;
    std::vector<RegFileKey> children;

    RegFileKey* FindChild(WStringView childName);
    const RegFileKey* FindChild(WStringView childName) const;
    RegFileKey& ChildOrAdd(WStringView childName);
    RegValue* FindValue(WStringView valueName);
    const RegValue* FindValue(WStringView valueName) const;
    void SetValue(WStringView valueName, std::uint32_t type, std::vector<std::uint8_t> data);
    bool RemoveValue(WStringView valueName);
    bool RemoveChild(WStringView childName);

    bool operator==(const RegFileKey& other) const;
};

// The whole settings file: one tree per predefined root that holds anything. The
// roots are keys named after the predefined handles ("HKEY_CURRENT_USER").
class RegFileTree {
public:
    // A settings file as Windows hands it to a new user: the Run key (and Software
    // above it) exist before anything is written.
    static RegFileTree Fresh();

    RegFileKey* Find(WStringView rootName, const std::vector<WString>& path);
    const RegFileKey* Find(WStringView rootName, const std::vector<WString>& path) const;
    RegFileKey& FindOrCreate(WStringView rootName, const std::vector<WString>& path);

    std::vector<RegFileKey>& Roots() { return roots_; }
    const std::vector<RegFileKey>& Roots() const { return roots_; }

    bool operator==(const RegFileTree& other) const { return roots_ == other.roots_; }

private:
    std::vector<RegFileKey> roots_;
};

} // namespace zarvo
