#pragma once

#include "platform/Dispatcher.h"

#include <QObject>

namespace zarvo {

// Tasks travel as queued calls to an object of the user-interface thread, so
// they run in any event loop of that thread, modal ones included.
class QtDispatcher : public Dispatcher {
public:
    QtDispatcher();
    ~QtDispatcher() override;

    void Post(std::function<void()> task) override;
    void PostAfter(Clock::Duration delay, std::function<void()> task) override;

private:
    QObject* receiver_;
};

} // namespace zarvo
