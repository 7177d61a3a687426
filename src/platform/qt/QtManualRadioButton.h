#pragma once

#include <QRadioButton>

#include <memory>
#include <vector>

namespace zarvo {

// A radio button that a click does not check: the dialog's handler decides
// which of its buttons is checked, and nothing is exclusive on its own.
// The keyboard treats its group as the platform's dialogs do: only the checked
// button is a tab stop, and an arrow key moves to the next button of the group
// and clicks it, so that the handler checks it.
class QtManualRadioButton : public QRadioButton {
public:
    // Joins the group of `previous`, or starts a group of its own when it is null.
    QtManualRadioButton(QWidget* parent, QtManualRadioButton* previous);

protected:
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    using Group = std::vector<QtManualRadioButton*>;
    std::shared_ptr<Group> group_;
};

} // namespace zarvo
