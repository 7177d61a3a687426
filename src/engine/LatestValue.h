#pragma once

#include <optional>
#include <utility>

namespace zarvo {

// The newest of a stream of values on their way to another thread, so that a
// burst of them costs one delivery: while a delivery is on its way, a newer
// value replaces the waiting one instead of asking for another. Holds no lock
// of its own: the owner's mutex guards every call, so that the owner can keep
// the value in step with its other state.
template <typename T> class LatestValue {
public:
    // Keeps value as the one to deliver. True when no delivery is on its way
    // and the caller is to post one, which then calls Take.
    [[nodiscard]] bool Offer(T value) {
        value_ = std::move(value);
        return !std::exchange(posted_, true);
    }

    // The delivery's part: the value that waits, if one still does; the next
    // Offer asks for a new delivery.
    std::optional<T> Take() {
        posted_ = false;
        return std::exchange(value_, std::nullopt);
    }

    // Drops the waiting value: the delivery on its way finds none.
    void Drop() { value_.reset(); }

private:
    std::optional<T> value_;
    bool posted_ = false;
};

} // namespace zarvo
