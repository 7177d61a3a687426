#pragma once

namespace zarvo {

class DialogWindow;
class Registry;
class UserInterface;

// When the stored settings could not be read, the registry kept them aside and
// started afresh; the user learns where the old file is, so nothing is lost silently.
void TellAboutKeptAsideSettings(Registry& registry, UserInterface& ui, DialogWindow* owner);

} // namespace zarvo
