#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace zarvo {

// An up-down control beside its buddy edit: it keeps a position within its
// range, writes it into the buddy as a decimal number, steps with its arrows
// (repeating, in growing steps, while one is held) and with the Up and Down
// keys in the buddy, and never wraps.
class QtUpDown : public QWidget {
public:
    // allowStep is asked before each step the user makes; false refuses it.
    QtUpDown(QWidget* parent, std::function<bool(int delta)> allowStep);

    void SetBuddy(QLineEdit* buddy);
    void SetRange(int lowest, int highest);
    void SetPos(int position);
    // The buddy's number when it holds one within the range, else the last position.
    int Pos() const;
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The size of the next step of a held arrow.
    int HeldStep();

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    std::function<bool(int)> allowStep_;
    int lowest_ = 0;
    int highest_ = 100;
    mutable int position_ = 0; // follows the buddy's number whenever it is read
    int repeats_ = 0;          // steps since an arrow was pressed
};

} // namespace zarvo
