#pragma once

#include "platform/DialogWindow.h"

#include <QAbstractTableModel>

namespace zarvo {

// The rows of a list view, never stored: each cell is asked of the source when
// the view draws it, so a million rows cost nothing until they are seen.
class QtRowModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetColumns(const std::vector<ListColumn>& columns);
    void SetSource(std::function<WString(int row, int column)> source);
    void SetRowCount(int rows);
    const std::vector<ListColumn>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ListColumn> columns_;
    std::function<WString(int, int)> source_;
    int rows_ = 0;
};

} // namespace zarvo
