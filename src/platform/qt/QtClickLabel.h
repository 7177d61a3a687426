#pragma once

#include <QLabel>

#include <functional>

namespace zarvo {

// A static text that tells its clicks.
class QtClickLabel : public QLabel {
public:
    QtClickLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

} // namespace zarvo
