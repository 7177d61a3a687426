#pragma once

// The writes of the regfile_writer helper, shared with the test that checks what
// a killed writer left behind: step i writes one value, so the settings file after n
// finished steps is known exactly.

#include "platform/Registry.h"
#include "settings/RegData.h"

#include <cstdint>
#include <map>

namespace zarvo::regfilewriter {

constexpr WStringView kKeyPath = u"Software\\Zarvo Desktop";

inline RegValue Step(std::uint64_t i) {
    const auto slot = static_cast<unsigned>(i % 6);
    if (slot < 3) {
        return {u"Dword" + ToDecimal(slot), regtype::Dword, EncodeDword(static_cast<std::uint32_t>(i))};
    }
    if (slot < 5) {
        // Quotes, backslashes and characters outside ASCII, with a length that
        // changes from step to step.
        const WString text = u"step \"" + ToDecimal(static_cast<std::int64_t>(i)) + u"\" C:\\dir\\\u00e9\U0001F600" +
                             WString(i % 7, u'x');
        return {u"Text" + ToDecimal(slot), regtype::Sz, EncodeString(text)};
    }
    return {u"Blob", regtype::Binary, std::vector<std::uint8_t>(i % 50, static_cast<std::uint8_t>(i))};
}

// Value name -> (type, data) after the first n steps.
inline std::map<WString, std::pair<std::uint32_t, std::vector<std::uint8_t>>> StateAfter(std::uint64_t n) {
    std::map<WString, std::pair<std::uint32_t, std::vector<std::uint8_t>>> state;
    for (std::uint64_t i = (n > 6 ? n - 6 : 0); i < n; ++i) {
        RegValue value = Step(i);
        state[value.name] = {value.type, value.data};
    }
    return state;
}

} // namespace zarvo::regfilewriter
