// The settings file parser against any input: it never crashes, and whatever it
// accepts is written back in a form that reads back to the very same keys and
// values, byte for byte.

#include "platform/linux/settings/RegFileFormat.h"

#include <cstdlib>

using namespace zarvo;

namespace {

// A root that holds nothing leaves no trace in the text.
RegFileTree WithoutEmptyRoots(const RegFileTree& tree) {
    RegFileTree pruned;
    for (const RegFileKey& root : tree.Roots()) {
        if (!root.values.empty() || !root.children.empty()) {
            pruned.Roots().push_back(root);
        }
    }
    return pruned;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = RegFileFormat::Parse(text);
    if (!tree) {
        return 0;
    }
    const std::string written = RegFileFormat::Serialise(*tree);
    const auto again = RegFileFormat::Parse(written);
    if (!again || !(*again == WithoutEmptyRoots(*tree)) || RegFileFormat::Serialise(*again) != written) {
        std::abort();
    }
    return 0;
}
