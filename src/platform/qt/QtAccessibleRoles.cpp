/*
 * Installs a Qt accessibility factory that gives QtManualRadioButton a radio-button interface and
 * QtUpDown a spin-box role. Other objects get nullptr, which leaves them to Qt's own interfaces.
 */
#include "platform/qt/QtAccessibleRoles.h"

#include "platform/qt/QtManualRadioButton.h"
#include "platform/qt/QtUpDown.h"

#include <QAccessibleWidget>

namespace zarvo {
namespace {

// A radio button as a screen reader expects one: its role, its check state and
// a press that clicks it (the dialog's handler then checks it).
class RadioAccessible : public QAccessibleWidget {
public:
    explicit RadioAccessible(QtManualRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The check state is read from the button at each query, so it follows clicks made by any
        // path.
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An explicit accessible name wins; otherwise the button's visible text is used.
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled()) {
            // A disabled button offers no press action.
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        // Press and toggle both click the button, and only when it is enabled; a disabled button
        // ignores them without reaching the base class.
        if (action == pressAction() || action == toggleAction()) {
            if (widget()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The widget is always the QtManualRadioButton passed to the constructor.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* radio = dynamic_cast<QtManualRadioButton*>(object)) {
        return new RadioAccessible(radio);
    }
    if (auto* upDown = dynamic_cast<QtUpDown*>(object)) {
        return new QAccessibleWidget(upDown, QAccessible::SpinBox);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace zarvo
