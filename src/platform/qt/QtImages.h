#pragma once

#include <QIcon>
#include <QImage>

namespace zarvo {

// The program's pictures, built into the host as Qt resources: icons by id at
// every size drawn, bitmaps by id. A missing picture gives a null one.
class QtImages {
public:
    static QIcon Icon(int iconId);
    // The largest size stored for the icon; 0 when there is none.
    static int StoredIconSize(int iconId);
    static QImage Bitmap(int bitmapId);
};

} // namespace zarvo
