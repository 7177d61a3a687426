#pragma once

#include "common/Product.h"
#include "common/Text.h"

#include <cstdint>

namespace zarvo {

// Where the program keeps its state in the current user's registry.
namespace keys {
inline constexpr char16_t Software[] = u"Software";
inline constexpr char16_t ProgramName[] = u"" ZARVO_PRODUCT_NAME;
inline constexpr char16_t Settings[] = u"Software\\" ZARVO_PRODUCT_NAME;
inline constexpr char16_t DirsName[] = u"Dirs";
inline constexpr char16_t Dirs[] = u"Software\\" ZARVO_PRODUCT_NAME "\\Dirs";
inline constexpr char16_t Run[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t RunValue[] = u"" ZARVO_PRODUCT_NAME;
inline constexpr char16_t DefaultText[] = u"(Default)";

inline constexpr char16_t SubDir[] = u"SubDir";
inline constexpr char16_t Loading[] = u"Loading";
inline constexpr char16_t Sort[] = u"Sort";
inline constexpr char16_t Position[] = u"Position";
inline constexpr char16_t Minutes[] = u"Minutes";
inline constexpr char16_t Hours[] = u"Hours";
inline constexpr char16_t Version[] = u"Version";
inline constexpr char16_t Count[] = u"Count";
// The Options dialog's values (see ProgramOptions).
inline constexpr char16_t Formats[] = u"Formats";
// 1 has a running change take the pictures that arrive in the listed folders
// and leave out those that go, without a new Start.
inline constexpr char16_t Watch[] = u"Watch";
// 1 has a Start go on after the picture the last change showed, in this run
// or an earlier one.
inline constexpr char16_t Resume[] = u"Resume";
// 1 has a running change show the next picture, and count the interval
// again, after the computer wakes from sleep or the session is unlocked.
inline constexpr char16_t OnWake[] = u"OnWake";
// 1 gives each screen its own picture at every change, the next ones of the
// order in the screens' order; 0 lays one picture over the whole desktop.
inline constexpr char16_t PerScreen[] = u"PerScreen";
// The directory list being stored, present only while a change rewrites
// entries in place (REG_BINARY: each entry as UTF-16LE with its terminator).
inline constexpr char16_t PendingDirs[] = u"PendingDirs";
} // namespace keys

inline constexpr std::uint32_t SettingsLayoutVersion = 0x00012300;

// Message texts shared by several commands.
namespace texts {
inline constexpr char16_t Caption[] = u"" ZARVO_PRODUCT_NAME;
inline constexpr char16_t NoPictureViewer[] =
    u"No program to show pictures was found.\nInstall an image viewer to preview the backgrounds.";
inline constexpr char16_t SettingsWriteFailed[] =
    u"Fatal error setting cannot be save to your registry!\nPlease close the program and try again.";
} // namespace texts

} // namespace zarvo
