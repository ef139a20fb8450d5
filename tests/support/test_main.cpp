// Shared entry of every test program: a QApplication on the offscreen platform, so tests
// can drive both the core (timers, signals) and the window. Recordings of stations made by
// tests stay in the temporary folders (VIGILCORE_VOLUMES set per test or to /tmp here),
// sound goes nowhere.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "net/curl_global.h"

int main(int argc, char **argv) {
    vc::CurlGlobal curl;  // before any thread starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VIGILCORE_VOLUMES")) qputenv("VIGILCORE_VOLUMES", QDir::tempPath().toUtf8());
    qputenv("VIGILCORE_AUDIO", "null");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
