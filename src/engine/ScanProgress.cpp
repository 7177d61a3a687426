#include "engine/ScanProgress.h"

#include "common/PathText.h"

namespace zarvo {

ScanProgress::ScanProgress(const Clock& clock, std::function<void(WString)> show)
    : clock_(clock), show_(std::move(show)), nextAt_(clock.Now()) {}

void ScanProgress::Examined(DirectoryReader::StringView name) {
    const Clock::Duration now = clock_.Now();
    if (now < nextAt_) {
        // The string keeps its capacity, so this allocates only for a name longer than any before.
        last_.assign(name);
        lastShown_ = false;
        return;
    }
    nextAt_ = now + Every;
    lastShown_ = true;
    show_(NativeToText(name));
}

void ScanProgress::Finish() {
    if (!lastShown_) {
        lastShown_ = true;
        show_(NativeToText(last_));
    }
}

} // namespace zarvo
