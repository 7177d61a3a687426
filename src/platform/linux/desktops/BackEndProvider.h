#pragma once

#include "platform/linux/desktops/DesktopChooser.h"
#include "platform/linux/desktops/SnapshotBackEnd.h"

#include <functional>
#include <memory>

namespace zarvo {

// Back ends built apart from the platform layer, because they need a library
// it does not link (Plasma's needs QtDBus). A program that links one hands
// its maker in before it calls CreateDesktop; a session of a kind with no
// maker has no desktop we can reach.
using BackEndMaker = std::function<std::unique_ptr<SnapshotBackEnd>()>;
void ProvideBackEnd(DesktopKind kind, BackEndMaker make);

} // namespace zarvo
