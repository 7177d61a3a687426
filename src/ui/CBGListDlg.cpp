/*
 * Shows a scan job's backgrounds as a virtual list view that asks CellText for each cell when
 * drawn, so only the row count, the widest "#" width and the marked row are kept here. The job
 * reports growth through AddRows and rebuilds through ResetRows. SelectRow marks the row that
 * SetWallpaper and Preview act on, whether reached from the list's double and right clicks or from
 * the two buttons. Closing only hides the dialog.
 */
#include "ui/CBGListDlg.h"

#include "common/PathText.h"
#include "engine/ScanJob.h"
#include "platform/UserInterface.h"
#include "settings/SettingsKeys.h"
#include "ui/ControlIds.h"

namespace zarvo {

CBGListDlg::CBGListDlg(ScanJob& job, UserInterface& ui) : job_(job), ui_(ui) {
    OnMessage(msg::InitDialog, [this](const Message&) -> std::intptr_t {
        DialogWindow& w = *window();
        // Counts start from zero at each opening: rows arrive through AddRows and ResetRows, and
        // the "#" column is fitted again as they grow.
        rows_ = 0;
        w.ListViewSetColumns(idc::BackgroundsListView, {{u"#", 40}, {u"Name", 130}, {u"Path", 168, true}});
        numberDigits_ = 0;
        ReadRowsFromList();
        w.ListViewSetRowCount(idc::BackgroundsListView, 0);
        w.CenterOnOwnerOrScreen();
        tips_.Create(w);
        tips_.AddTool(idc::BackgroundsListView, u"Double Click = Set Wallpaper.\nRight Click = Preview.");
        return 1;
    });
    for (int id : {cmd::Ok, cmd::Cancel, cmd::Close}) {
        // Hidden, not destroyed, so the dialog and its row source stay for the next showing.
        OnAnyCommand(id, [this](const Message&) -> std::intptr_t {
            window()->Show(ShowCommand::Hide);
            return 0;
        });
    }
    OnNotify(idc::BackgroundsListView, notify::DoubleClick, [this](const Message&) -> std::intptr_t {
        SetWallpaper();
        return 0;
    });
    OnNotify(idc::BackgroundsListView, notify::RightClick, [this](const Message&) -> std::intptr_t {
        Preview();
        return 0;
    });
    OnCommand(idc::SetWallpaperButton, notify::Clicked, [this](const Message&) -> std::intptr_t {
        SetWallpaper();
        return 0;
    });
    OnCommand(idc::PreviewButton, notify::Clicked, [this](const Message&) -> std::intptr_t {
        Preview();
        return 0;
    });
}

void CBGListDlg::OpenPicture(UserInterface& ui, DialogWindow* owner, WStringView path) {
    // Without a viewer nothing would happen at all: say why.
    if (!ui.OpenPath(path)) {
        ui.ShowMessage(owner, texts::NoPictureViewer, texts::Caption, mb::Ok | mb::IconWarning);
    }
}

// Column 0 numbers rows from 1, column 1 shows the file name and column 2 the whole path. A row
// the list no longer holds shows empty.
WString CBGListDlg::CellText(int row, int column) const {
    if (column == 0) {
        return ToDecimal(row + 1);
    }
    const auto path = job_.Backgrounds().TextAt(row);
    if (!path) {
        return {};
    }
    return column == 1 ? FileNameOf(*path) : *path;
}

void CBGListDlg::AddRows(const BackgroundList&, int, int count) {
    // The list is the job's own, which the row source reads: counting is enough.
    ShowRowCount(rows_ + count);
}

void CBGListDlg::ResetRows(const BackgroundList& list) {
    ShowRowCount(list.Count());
    // The rows that stay may hold other pictures now: read them again.
    ReadRowsFromList();
}

void CBGListDlg::ReadRowsFromList() {
    if (window() != nullptr) {
        window()->ListViewSetRowSource(idc::BackgroundsListView,
                                       [this](int row, int column) { return CellText(row, column); });
    }
}

void CBGListDlg::ShowRowCount(int rows) {
    rows_ = rows;
    // A mark past the new end is dropped, e.g. row 7 when 5 rows remain.
    if (markedRow_ >= rows_) {
        markedRow_ = -1;
    }
    if (window() != nullptr) {
        window()->ListViewSetRowCount(idc::BackgroundsListView, rows_);
        // The "#" column grows with the numbers it shows: 10,000 needs a fifth digit.
        const auto digits = static_cast<int>(ToDecimal(rows_).size());
        // Only a wider count refits the column, using that many zeros as sample text: 9,999 rows
        // keep 4 digits and 10,000 fit "00000". Fewer rows later never narrow it.
        if (digits > numberDigits_) {
            numberDigits_ = digits;
            window()->ListViewFitColumn(idc::BackgroundsListView, 0, WString(static_cast<std::size_t>(digits), u'0'));
        }
    }
}

void CBGListDlg::SelectRow(int index) {
    DialogWindow* w = window();
    if (w == nullptr) {
        return;
    }
    // The row marked earlier is unselected first, and the selection mark moves to index so that
    // SetWallpaper and Preview use it.
    if (markedRow_ >= 0) {
        w->ListViewSetRowSelected(idc::BackgroundsListView, markedRow_, false);
    }
    w->ListViewSetRowSelected(idc::BackgroundsListView, index, true);
    w->ListViewSetSelectionMark(idc::BackgroundsListView, index);
    markedRow_ = index;
}

void CBGListDlg::SetWallpaper() {
    // Without a mark there is no row the user meant: nothing happens.
    const int mark = window() != nullptr ? window()->ListViewSelectionMark(idc::BackgroundsListView) : -1;
    if (mark >= 0) {
        // The screen that shows this window takes the picture.
        const ScreenRect list = window()->ItemScreenRect(idc::BackgroundsListView);
        // Example: a list spanning x 100 to 400 and y 50 to 250 gives the point (250, 150).
        job_.SetWallpaperFromRow(mark, list.left + (list.right - list.left) / 2,
                                 list.top + (list.bottom - list.top) / 2);
    }
}

void CBGListDlg::Preview() {
    const int mark = window() != nullptr ? window()->ListViewSelectionMark(idc::BackgroundsListView) : -1;
    if (mark < 0) {
        return;
    }
    // A mark beyond the job's list gives no path and opens nothing.
    const auto path = job_.Backgrounds().TextAt(mark);
    if (path) {
        OpenPicture(ui_, window(), *path);
    }
}

} // namespace zarvo
