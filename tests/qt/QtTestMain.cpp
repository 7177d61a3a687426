// The Qt tests share one application object, offscreen unless told otherwise.

#include "platform/linux/session/RuntimeDirectory.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    zarvo::ProvideRuntimeDirectory();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
