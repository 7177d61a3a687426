#pragma once

namespace zarvo {

// Tells the accessibility bridge what the host's own widgets are: Qt takes a
// radio button that is not exclusive on its own for a check box, and an
// up-down beside its edit for a plain pane. Installed once; later calls do nothing.
void InstallAccessibleRoles();

} // namespace zarvo
