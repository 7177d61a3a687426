#pragma once

#include <windows.h>

#include <string>

namespace zarvo {

// Gives a control the name a screen reader says where its own text does not
// say it (a padded caption, a glyph, an edit's number), through the
// accessibility annotation service; an empty name takes the annotation away,
// so that the text speaks for itself again. Needs COM on the calling thread;
// without it, or where the service is missing, nothing changes.
void AnnotateAccessibleName(HWND control, const std::wstring& name);

} // namespace zarvo
