#pragma once

#include <QRadioButton>

namespace zarvo {

// A radio button that a click does not check: the dialog's handler decides
// which of its buttons is checked, and nothing is exclusive on its own.
class QtManualRadioButton : public QRadioButton {
public:
    explicit QtManualRadioButton(QWidget* parent) : QRadioButton(parent) { setAutoExclusive(false); }

protected:
    void nextCheckState() override {}
};

} // namespace zarvo
