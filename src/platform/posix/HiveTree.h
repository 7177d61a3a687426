#pragma once

#include "platform/Registry.h"

#include <optional>
#include <vector>

namespace zarvo {

// One key of the hive with its values and sub-keys, in the order they were
// made: that order is the enumeration order the callers see.
struct HiveKey {
    WString name;
    std::vector<RegValue> values;
    std::vector<HiveKey> children;

    HiveKey* FindChild(WStringView childName);
    const HiveKey* FindChild(WStringView childName) const;
    HiveKey& ChildOrAdd(WStringView childName);
    RegValue* FindValue(WStringView valueName);
    const RegValue* FindValue(WStringView valueName) const;
    void SetValue(WStringView valueName, std::uint32_t type, std::vector<std::uint8_t> data);
    bool RemoveValue(WStringView valueName);
    bool RemoveChild(WStringView childName);

    bool operator==(const HiveKey& other) const;
};

// The whole hive: one tree per predefined root that holds anything. The
// roots are keys named after the predefined handles ("HKEY_CURRENT_USER").
class HiveTree {
public:
    // A hive as Windows hands it to a new user: the Run key (and Software
    // above it) exist before anything is written.
    static HiveTree Fresh();

    HiveKey* Find(WStringView rootName, const std::vector<WString>& path);
    const HiveKey* Find(WStringView rootName, const std::vector<WString>& path) const;
    HiveKey& FindOrCreate(WStringView rootName, const std::vector<WString>& path);

    std::vector<HiveKey>& Roots() { return roots_; }
    const std::vector<HiveKey>& Roots() const { return roots_; }

    bool operator==(const HiveTree& other) const { return roots_ == other.roots_; }

private:
    std::vector<HiveKey> roots_;
};

} // namespace zarvo
