#pragma once

// Every number a template, a menu or a handler uses to name a dialog, a
// control, a command, an icon or a bitmap: the templates in resources/templates
// and the code in ui/ read the same names. The numbers themselves are those of
// the Windows resources (resources/windows/ZarvoDesktop.rc holds the icons,
// the bitmap and the menu under these numbers), so they never change.

namespace zarvo {

// Dialog templates.
namespace idd {
constexpr int About = 100;
constexpr int Main = 129;
constexpr int Loading = 202;
constexpr int BackgroundsList = 210;
constexpr int Options = 220;
} // namespace idd

// Controls, named after what they show (their label in the template).
namespace idc {
constexpr int Static = -1; // frames, lines and labels nobody addresses

// The main dialog.
constexpr int AddButton = 1000;           // "Add"
constexpr int RemoveButton = 1002;        // "Remove", "BG List" while running
constexpr int ClearListButton = 1003;     // "Clear List"
constexpr int RunOnLoginCheck = 1009;     // " Run On Login"
constexpr int HideLoadingCheck = 1010;    // " Hide Loading"
constexpr int SubDirectoriesCheck = 1013; // " Include SubDires"
constexpr int IntervalLabel = 1019;       // "Hours        Minutes"
constexpr int CurrentName = 1020;         // the name beside "Current BG:"
constexpr int CurrentLabel = 1021;        // "Current BG:"
constexpr int CurrentFrame = 1022;        // the frame around both
constexpr int FilesGroup = 1200;          // "Files: .bmp, .jpg, .jpeg" and what else is collected
constexpr int DirectoryListBox = 1030;    // the folders, in the "Files:" group
constexpr int MoveUpButton = 1031;        // up arrow beside the folders
constexpr int MoveDownButton = 1032;      // down arrow beside the folders
constexpr int PositionCombo = 1036;       // in the "Position:" group
constexpr int ManageArrow = 1037;         // the arrow before "Manage"
constexpr int ManageLabel = 1038;         // "Manage"
constexpr int StartButton = 1109;         // "Start", "Stop" while running
constexpr int StateText = 1110;           // "Stopped" or the countdown
constexpr int MinutesEdit = 1111;         // left of the minutes' arrows
constexpr int AboutButton = 1112;         // "About"
constexpr int HideButton = 1113;          // "Hide"
constexpr int MinutesUpDown = 1114;       // "Minutes" arrows
constexpr int HoursEdit = 1115;           // left of the hours' arrows
constexpr int HoursUpDown = 1116;         // "Hours" arrows
constexpr int PauseButton = 1117;         // pause or resume icon
constexpr int PreviousButton = 1118;      // previous picture icon
constexpr int NextButton = 1119;          // next picture icon
constexpr int OpenImageButton = 1126;     // open the current picture
constexpr int OpenDirectoryButton = 1127; // open the current picture's folder
constexpr int ByNameRadio = 4005;         // " By Name", in the "Sort:" group
constexpr int ShuffleRadio = 4006;        // " Shuffle", in the "Sort:" group

// The loading dialog.
constexpr int LoadingName = 1015;   // the folder or file being read
constexpr int LoadingCancel = 1017; // "Cancel"

// The Options dialog: one check box for each setting of its own.
constexpr int FormatsCheck = 1210;   // "Also use PNG, WebP and AVIF pictures"
constexpr int FormatsNote = 1211;    // which of those this machine cannot read
constexpr int ResumeCheck = 1212;    // "Continue where it stopped"
constexpr int OnWakeCheck = 1213;    // "New picture after sleep or unlock"
constexpr int WatchCheck = 1214;     // "Watch the folders for new pictures"
constexpr int PerScreenCheck = 1215; // "A different picture on each screen"

// The backgrounds list.
constexpr int BackgroundsListView = 1024; // "#", "Name", "Path"
constexpr int SetWallpaperButton = 1026;  // "Set Wallpaper"
constexpr int PreviewButton = 1028;       // "Preview"

// The About box.
constexpr int AboutAuthor = 1041;     // "Author"
constexpr int AboutMailLabel = 1042;  // "eMail:"
constexpr int AboutMailLink = 1043;   // the address
constexpr int AboutLicence = 1044;    // "Freeware"
constexpr int AboutUpdateLink = 1045; // "Check for Update"
constexpr int AboutHomeLabel = 1046;  // "Home Page:"
constexpr int AboutVersion = 1047;    // "Version"
} // namespace idc

// Menus and their commands that no control carries. The tray menu's items
// are the commands of the buttons they stand for.
namespace idm {
constexpr int Manage = 215;    // "DROP"
constexpr int Clear = 32780;   // "Clear"
constexpr int Export = 32781;  // "Export"
constexpr int Options = 32782; // "Options"
} // namespace idm

// Icons.
namespace idi {
constexpr int Program = 128;
constexpr int OpenDirectory = 204;
constexpr int OpenImage = 205;
constexpr int Next = 206;
constexpr int Pause = 207;
constexpr int Resume = 208;
constexpr int Previous = 209;
constexpr int MoveDown = 213;
constexpr int MoveUp = 214;
} // namespace idi

// Bitmaps.
namespace idb {
constexpr int About = 201;
} // namespace idb

} // namespace zarvo
