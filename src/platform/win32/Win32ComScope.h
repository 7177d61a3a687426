#pragma once

#include <objbase.h>

namespace zarvo {

// COM open on this thread for as long as the scope lasts; a thread where COM
// is already open in another mode still works, it just does not close it.
class ComScope {
public:
    ComScope() : result_(CoInitialize(nullptr)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

} // namespace zarvo
