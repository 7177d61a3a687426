#pragma once

#include "platform/DialogHost.h"
#include "platform/DialogWindow.h"
#include "ui/DialogTemplate.h"
#include "ui/Messages.h"

#include <QDialog>

#include <map>
#include <vector>

class QPainter;
class QPushButton;

namespace zarvo {

// One dialog of a template as a Qt window: a widget per control at the
// template's place, named by the control's decimal id. Native events become
// messages for the dialog's handler.
class QtDialogWindow : public QDialog, public DialogWindow {
public:
    QtDialogWindow(const DialogTemplate& dialogTemplate, DialogHandler& handler, QtDialogWindow* owner);
    ~QtDialogWindow() override;

    // Hands a message to the handler unless the window is being destroyed.
    bool Deliver(const Message& message, std::intptr_t* result = nullptr);
    void DeliverCommand(int id, int code);
    // A notification from a control (msg::Notify with a NotifyHeader); returns the handler's answer.
    std::intptr_t DeliverNotify(int id, int code);
    DialogHandler& handler() { return handler_; }
    bool destroyed() const { return destroyed_; }
    int templateId() const { return templateId_; }
    QWidget* Item(int id) const;
    QPushButton* defaultButton() const { return defaultButton_; }
    // Dialog units to pixels, from the dialog font's metrics.
    QRect ToPixels(int x, int y, int width, int height) const;
    // Set by the host while a modal run waits for EndModal.
    void SetModalRunning(bool running) { modalRunning_ = running; }
    bool endModalAsked() const { return endModalAsked_; }
    int modalResult() const { return modalResult_; }

    // DialogWindow.
    void Show(ShowCommand command) override;
    bool IsVisible() const override { return isVisible(); }
    bool IsMinimized() const override { return isMinimized(); }
    void Destroy() override;
    void EndModal(int result) override;
    void SetTitle(WStringView title) override;
    void CenterOnOwnerOrScreen() override;
    void BringToForeground() override;
    void Redraw() override { repaint(); }

    void SetItemText(int id, WStringView text) override;
    WString ItemText(int id) const override;
    void ShowItem(int id, bool visible) override;
    bool IsItemVisible(int id) const override;
    void EnableItem(int id, bool enabled) override;
    bool IsItemEnabled(int id) const override;
    int FocusedItem() const override;
    void SetItemIcon(int id, int iconId, int size) override;
    bool SetItemFont(int id, const FontRequest& font) override;
    ScreenRect ItemScreenRect(int id) const override;

    void SetCheck(int id, bool checked) override;
    bool IsChecked(int id) const override;

    int ListCount(int id) const override;
    WString ListText(int id, int index) const override;
    void ListInsert(int id, int index, WStringView text) override;
    void ListDelete(int id, int index) override;
    void ListReset(int id) override;
    int ListSelection(int id) const override;
    void ListSetSelection(int id, int index) override;

    void ComboInsert(int id, int index, WStringView text) override;
    int ComboCount(int id) const override;
    void ComboSetSelection(int id, int index) override;
    int ComboSelection(int id) const override;

    void UpDownSetRange(int id, int lowest, int highest) override;
    void UpDownSetPos(int id, int position) override;
    int UpDownPos(int id) const override;
    void EditSetLimit(int id, int characters) override;

    void ListViewSetColumns(int id, const std::vector<ListColumn>& columns) override;
    void ListViewFitColumn(int id, int column, WStringView widestText) override;
    void ListViewSetRowSource(int id, std::function<WString(int row, int column)> source) override;
    void ListViewSetRowCount(int id, int rows) override;
    int ListViewRowCount(int id) const override;
    void ListViewSetRowSelected(int id, int row, bool selected) override;
    bool ListViewIsRowSelected(int id, int row) const override;
    void ListViewSetSelectionMark(int id, int row) override;
    int ListViewSelectionMark(int id) const override;

    void AddTip(int id, WStringView text) override;
    void MakeLink(int id, WStringView target, std::uint32_t rgb, bool tipShowsTarget) override;
    void PaintBitmap(int bitmapId, int x, int y, std::uint32_t transparentRgb) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Build(const DialogTemplate& dialogTemplate);
    QWidget* MakeControl(const ControlTemplate& control, QWidget* previous);
    template <typename Widget> Widget* As(int id) const { return dynamic_cast<Widget*>(Item(id)); }
    void SetLinkText(int id);
    // Gives the control the name a screen reader says (ui/AccessibleNames.h).
    void NameItem(int id);

    DialogHandler& handler_;
    int templateId_;
    std::map<int, QWidget*> items_;
    std::map<int, int> icons_; // the icon each control shows, which may name it
    QPushButton* defaultButton_ = nullptr;
    int baseWidth_ = 1;
    int baseHeight_ = 1;
    QSize initialSize_;
    // The controls of a resizable dialog that follow its size, with their places as made.
    struct Follower {
        QWidget* widget;
        ControlPlace made;
        std::uint8_t edges;
    };
    std::vector<Follower> followers_;
    struct Link {
        QString target;
        QString colour;
    };
    std::map<int, Link> links_;
    QPainter* painter_ = nullptr;
    bool destroyed_ = false;
    bool modalRunning_ = false;
    bool endModalAsked_ = false;
    int modalResult_ = 0;
};

} // namespace zarvo
