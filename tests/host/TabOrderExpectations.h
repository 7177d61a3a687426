#pragma once

#include "ui/ControlIds.h"
#include "ui/Messages.h"

#include <vector>

namespace zarvo::test {

// The order Tab takes through each settings window, whatever the host: the
// template's, with only the checked sort choice in the chain. Written out here
// rather than read from the template, so that a moved control shows up.
struct TabOrder {
    int dialogId;
    std::vector<int> order;
};

inline std::vector<TabOrder> ExpectedTabOrders(int checkedSortChoice) {
    return {
        {idd::Main, {idc::StartButton,     idc::PreviousButton,      idc::NextButton,          idc::PauseButton,
                     idc::HideButton,      idc::AboutButton,         idc::AddButton,           idc::DirectoryListBox,
                     idc::RemoveButton,    idc::ClearListButton,     idc::PositionCombo,       checkedSortChoice,
                     idc::RunOnLoginCheck, idc::HideLoadingCheck,    idc::SubDirectoriesCheck, idc::ManageArrow,
                     idc::OpenImageButton, idc::OpenDirectoryButton, idc::HoursEdit,           idc::MinutesEdit,
                     idc::MoveUpButton,    idc::MoveDownButton}},
        {idd::BackgroundsList, {idc::BackgroundsListView, idc::SetWallpaperButton, idc::PreviewButton}},
        {idd::Options,
         {idc::FormatsCheck, idc::WatchCheck, idc::ResumeCheck, idc::OnWakeCheck, idc::PerScreenCheck, cmd::Ok,
          cmd::Cancel}},
    };
}

} // namespace zarvo::test
