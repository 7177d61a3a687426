#pragma once

#include "common/Clock.h"
#include "common/Text.h"
#include "platform/DirectoryReader.h"

#include <functional>

namespace zarvo {

// The loading dialog's progress text during a scan. The scan names every
// file it examines, a million of them on a large tree, but a person reads a
// few texts a second: a name becomes a text only when the last one is older
// than Every, and the others cost no more than a copy of their bytes.
class ScanProgress {
public:
    // About thirty texts a second: the label never looks stuck.
    static constexpr Clock::Duration Every{33};

    // show gets each text, on the scan's thread.
    ScanProgress(const Clock& clock, std::function<void(WString)> show);

    // The bare name of the file just examined.
    void Examined(DirectoryReader::StringView name);
    // The scan is over: the last name examined is shown when it was not.
    void Finish();

private:
    const Clock& clock_;
    std::function<void(WString)> show_;
    Clock::Duration nextAt_;
    DirectoryReader::String last_;
    bool lastShown_ = true;
};

} // namespace zarvo
