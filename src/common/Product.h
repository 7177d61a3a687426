#pragma once

// The product's names and version, the one place each is spelled. As bare
// literals they join literals of any width (u"Software\\" ZARVO_PRODUCT_NAME)
// and the resource compiler reads them as well.
#define ZARVO_PRODUCT_NAME "Zarvo Desktop"
#define ZARVO_PRODUCT_VERSION "1.23"
// Run together: the Windows program's own name, the stem of its window
// classes and of the file the settings are exported to.
#define ZARVO_COMPACT_NAME "ZarvoDesktop"
// The Linux program's command, and the name of its folders, files and
// sockets.
#define ZARVO_FILE_SYSTEM_NAME "zarvo-desktop"
// The desktop's id of the Linux program: its desktop entry and icon.
#define ZARVO_APPLICATION_ID "com.zarvo.Desktop"

#ifndef RC_INVOKED
namespace zarvo {
inline constexpr char16_t ProductName[] = u"" ZARVO_PRODUCT_NAME;
inline constexpr char16_t CompactName[] = u"" ZARVO_COMPACT_NAME;
inline constexpr char FileSystemName[] = ZARVO_FILE_SYSTEM_NAME;
} // namespace zarvo
#endif
