/*
 * Finds the program's icons and bitmaps among the Qt resources by id. Each icon file carries its
 * pixel size as the last dash-separated part of its name, so one QIcon gathers every size found.
 */
#include "platform/qt/QtImages.h"

#include <QDir>
#include <QString>

namespace zarvo {
namespace {

QStringList IconFiles(int iconId) {
    const QDir icons(QStringLiteral(":/icons"));
    // The dash after the id keeps icon 1 from matching the files of icon 12.
    QStringList files = icons.entryList({QStringLiteral("icon-%1-*.png").arg(iconId)}, QDir::Files);
    for (QString& file : files) {
        file = icons.filePath(file);
    }
    return files;
}

int SizeOf(const QString& file) {
    // "icon-7-32.png" gives "32.png", then "32", so 32; a part that is not a number gives 0.
    const QString stem = file.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0);
    return stem.toInt();
}

} // namespace

QIcon QtImages::Icon(int iconId) {
    QIcon icon;
    for (const QString& file : IconFiles(iconId)) {
        icon.addFile(file, QSize(SizeOf(file), SizeOf(file)));
    }
    return icon;
}

int QtImages::StoredIconSize(int iconId) {
    int largest = 0;
    for (const QString& file : IconFiles(iconId)) {
        largest = std::max(largest, SizeOf(file));
    }
    return largest;
}

QImage QtImages::Bitmap(int bitmapId) {
    return QImage(QStringLiteral(":/bitmaps/bitmap-%1.bmp").arg(bitmapId));
}

} // namespace zarvo
