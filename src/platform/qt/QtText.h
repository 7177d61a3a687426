#pragma once

#include "common/Text.h"

#include <QString>

namespace zarvo {

// The program's text is UTF-16 like QString's, so both ways are plain copies.
inline QString ToQString(WStringView text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline WString FromQString(const QString& text) {
    return text.toStdU16String();
}

} // namespace zarvo
