#pragma once

#include <QObject>

namespace zarvo {

// Sees the keys of the whole thread before any widget does: each goes through
// its dialog's PreTranslate first, which may change or claim it.
class QtMessageFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zarvo
