#pragma once

#include "engine/JobViews.h"
#include "ui/CBalloon.h"
#include "ui/Dialog.h"

namespace zarvo {

class ScanJob;
class UserInterface;

// The backgrounds list of one scan job: every image in playing order. The
// list view is virtual; its rows are read from the job's list when drawn, so
// the dialog keeps no copy of a path.
class CBGListDlg : public Dialog, public BackgroundsListView {
public:
    // Opens a picture with the desktop's viewer, or tells that there is none.
    static void OpenPicture(UserInterface& ui, DialogWindow* owner, WStringView path);

    CBGListDlg(ScanJob& job, UserInterface& ui);

    void AddRows(const BackgroundList& list, int first, int count) override;
    void ResetRows(const BackgroundList& list) override;
    void SelectRow(int index) override;

    void SetWallpaper();
    void Preview();

private:
    WString CellText(int row, int column) const;
    void ShowRowCount(int rows);
    // Has the list view read its cells from the job's list, now and whenever drawn.
    void ReadRowsFromList();

    ScanJob& job_;
    UserInterface& ui_;
    int rows_ = 0;
    int numberDigits_ = 0; // the most the "#" column was made to show
    int markedRow_ = -1;
    CBalloon tips_;
};

} // namespace zarvo
