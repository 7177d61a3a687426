/*
 * Holds the settings file as an in-memory tree of keys, each with vectors of values and sub-keys.
 * New entries always go at the end of their vector, so enumeration order is creation order. Child
 * and value lookups ignore case. Find walks a path and returns null at the first missing
 * component, while FindOrCreate adds each missing key on the way down through ChildOrAdd. The
 * pointers and references these calls return point into vectors, so a later append to or erase
 * from the same vector can invalidate them.
 */
#include "platform/linux/settings/RegFileTree.h"

#include <algorithm>
#include <utility>

namespace zarvo {

namespace {

// One template serves the const and non-const overloads: with a const Key, auto* deduces a pointer
// to const.
template <typename Key> auto* FindChildIn(Key& key, WStringView childName) {
    auto it = std::find_if(key.children.begin(), key.children.end(),
                           [&](const RegFileKey& child) { return EqualsNoCase(child.name, childName); });
    return it == key.children.end() ? nullptr : &*it;
}

template <typename Key> auto* FindValueIn(Key& key, WStringView valueName) {
    auto it = std::find_if(key.values.begin(), key.values.end(),
                           [&](const RegValue& value) { return EqualsNoCase(value.name, valueName); });
    return it == key.values.end() ? nullptr : &*it;
}

} // namespace

RegFileKey* RegFileKey::FindChild(WStringView childName) {
    return FindChildIn(*this, childName);
}
const RegFileKey* RegFileKey::FindChild(WStringView childName) const {
    return FindChildIn(*this, childName);
}
RegValue* RegFileKey::FindValue(WStringView valueName) {
    return FindValueIn(*this, valueName);
}
const RegValue* RegFileKey::FindValue(WStringView valueName) const {
    return FindValueIn(*this, valueName);
}

// The case-insensitive lookup comes first, so asking for "software" when "Software" exists returns
// that key, and it keeps its stored case.
RegFileKey& RegFileKey::ChildOrAdd(WStringView childName) {
    if (RegFileKey* found = FindChild(childName)) {
        return *found;
    }
    children.push_back(RegFileKey{WString(childName), {}, {}});
    return children.back();
}

void RegFileKey::SetValue(WStringView valueName, std::uint32_t type, std::vector<std::uint8_t> data) {
    // Replacing keeps the stored name's case and the value's place, as Windows does.
    if (RegValue* found = FindValue(valueName)) {
        found->type = type;
        found->data = std::move(data);
        return;
    }
    values.push_back(RegValue{WString(valueName), type, std::move(data)});
}

bool RegFileKey::RemoveValue(WStringView valueName) {
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const RegValue& value) { return EqualsNoCase(value.name, valueName); });
    if (it == values.end()) {
        return false;
    }
    // Erasing shifts later values down, so each of their enumeration indices drops by one.
    values.erase(it);
    return true;
}

bool RegFileKey::RemoveChild(WStringView childName) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const RegFileKey& child) { return EqualsNoCase(child.name, childName); });
    if (it == children.end()) {
        return false;
    }
    children.erase(it);
    return true;
}

// Names compare exactly here, unlike lookups, so "Run" and "run" differ. Values compare position
// by position, so the same values in another order make keys unequal. The children comparison
// calls this operator recursively.
bool RegFileKey::operator==(const RegFileKey& other) const {
    if (name != other.name || values.size() != other.values.size() || children != other.children) {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const RegValue& a = values[i];
        const RegValue& b = other.values[i];
        if (a.name != b.name || a.type != b.type || a.data != b.data) {
            return false;
        }
    }
    return true;
}

RegFileTree RegFileTree::Fresh() {
    RegFileTree tree;
    // Creates the HKEY_CURRENT_USER root and the five keys down to Run, each one a child of the
    // last.
    tree.FindOrCreate(u"HKEY_CURRENT_USER", {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Run"});
    return tree;
}

RegFileKey* RegFileTree::Find(WStringView rootName, const std::vector<WString>& path) {
    // Reuses the const lookup and casts the result back, since it points into this non-const tree.
    return const_cast<RegFileKey*>(std::as_const(*this).Find(rootName, path));
}

const RegFileKey* RegFileTree::Find(WStringView rootName, const std::vector<WString>& path) const {
    // Root names match exactly, unlike child names, which ignore case.
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const RegFileKey& root) { return root.name == rootName; });
    if (it == roots_.end()) {
        return nullptr;
    }
    const RegFileKey* key = &*it;
    for (const WString& component : path) {
        key = key->FindChild(component);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

RegFileKey& RegFileTree::FindOrCreate(WStringView rootName, const std::vector<WString>& path) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const RegFileKey& root) { return root.name == rootName; });
    if (it == roots_.end()) {
        roots_.push_back(RegFileKey{WString(rootName), {}, {}});
        it = std::prev(roots_.end());
    }
    RegFileKey* key = &*it;
    for (const WString& component : path) {
        // ChildOrAdd may append to the parent's children; key then moves to the returned element.
        key = &key->ChildOrAdd(component);
    }
    return *key;
}

} // namespace zarvo
