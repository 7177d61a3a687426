#pragma once

#include "platform/qt/QtRowModel.h"

#include <QTableView>

namespace zarvo {

// A report-view list: whole rows selected one at a time, grid lines, no sort
// header. It keeps a selection mark, the row the user pressed last or the
// program marked, and tells double and right clicks anywhere in it.
class QtListView : public QTableView {
public:
    // onClick gets notify::DoubleClick or notify::RightClick.
    QtListView(QWidget* parent, std::function<void(int code)> onClick);

    QtRowModel& model() { return model_; }
    void SetColumns(const std::vector<ListColumn>& columns);
    void FitColumn(int column, const QString& widestText);
    void SetRowSelected(int row, bool selected);
    bool IsRowSelected(int row) const;
    void SetSelectionMark(int row) { mark_ = row; }
    int SelectionMark() const { return mark_ < model_.rowCount({}) ? mark_ : -1; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QtRowModel model_;
    std::function<void(int)> onClick_;
    int mark_ = -1;
};

} // namespace zarvo
