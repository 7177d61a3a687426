/*
 * A table model that stores no cells: the view's request for a cell calls the source function with
 * the row and column, and the model itself keeps only the columns and a row count. SetSource tells
 * views that every cell changed, so they ask again.
 */
#include "platform/qt/QtRowModel.h"

#include "platform/qt/QtText.h"

namespace zarvo {

void QtRowModel::SetColumns(const std::vector<ListColumn>& columns) {
    // The column count itself changes, so views get a whole reset rather than a change notice.
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void QtRowModel::SetSource(std::function<WString(int, int)> source) {
    source_ = std::move(source);
    // With no rows or no columns there is no valid range to report.
    if (rows_ > 0 && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
    }
}

void QtRowModel::SetRowCount(int rows) {
    // Negative counts become zero; for example, rows_ of 5 and a new count of 3 removes rows 3 and
    // 4 only.
    rows = std::max(rows, 0);
    // Growing and shrinking keep the selection of the rows that stay.
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
}

int QtRowModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : rows_;
}

int QtRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant QtRowModel::data(const QModelIndex& index, int role) const {
    // Only display text is given; without a source, every cell is empty.
    if (role != Qt::DisplayRole || !source_ || !index.isValid()) {
        return {};
    }
    return ToQString(source_(index.row(), index.column()));
}

QVariant QtRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return ToQString(columns_[static_cast<std::size_t>(section)].heading);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

} // namespace zarvo
