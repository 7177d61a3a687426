#include "platform/qt/QtListView.h"

#include "ui/Messages.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace zarvo {

QtListView::QtListView(QWidget* parent, std::function<void(int code)> onClick)
    : QTableView(parent), onClick_(std::move(onClick)) {
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the dialog's next control, as the platform's list view does.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Fixed row heights keep a million rows as cheap as ten.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
}

void QtListView::SetColumns(const std::vector<ListColumn>& columns) {
    model_.SetColumns(columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        setColumnWidth(static_cast<int>(i), columns[i].width);
    }
    horizontalHeader()->setStretchLastSection(!columns.empty() && columns.back().fill);
}

void QtListView::FitColumn(int column, const QString& widestText) {
    // The cell's text keeps a focus frame's margin and a pixel on either side.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int needed = fontMetrics().horizontalAdvance(widestText) + margin + 1;
    if (needed > columnWidth(column)) {
        setColumnWidth(column, needed);
    }
}

void QtListView::SetRowSelected(int row, bool selected) {
    if (row < 0 || row >= model_.rowCount({})) {
        return;
    }
    const auto flags = selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Deselect;
    selectionModel()->select(model_.index(row, 0), flags | QItemSelectionModel::Rows);
}

bool QtListView::IsRowSelected(int row) const {
    return row >= 0 && row < model_.rowCount({}) && selectionModel()->isRowSelected(row, {});
}

void QtListView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    const QModelIndex pressed = indexAt(event->position().toPoint());
    if (pressed.isValid()) {
        mark_ = pressed.row();
    }
    if (event->button() == Qt::RightButton && onClick_) {
        onClick_(notify::RightClick);
    }
}

void QtListView::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    // A row chosen with the keyboard holds the selection mark, as a clicked one does.
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), {})) {
        mark_ = current.row();
    }
}

void QtListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && onClick_) {
        onClick_(notify::DoubleClick);
    }
}

} // namespace zarvo
