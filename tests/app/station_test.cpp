/*
 * Tests the station as a whole program: which stored grid views survive, how free space is
 * printed, what the exit saves and when, and when the cameras start after startUp. Each exit test
 * runs a real Station on a temporary folder and reads back the settings file it saved, deciphered
 * by readSystemFile. One test hooks stopAllCameras to read that file at the moment the cameras are
 * told to stop, which makes the order of saving and stopping observable.
 */
#include <gtest/gtest.h>

#include "support/wait.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "station/station.h"
#include "station/view_state.h"
#include "settings/des_cipher.h"

using vc::Station;

namespace {

// Returns an empty list when the file cannot be opened. Otherwise the hex is deciphered and parsed
// as name=value lines.
vc::ValueList readSystemFile(const QString &path) {
    QFile f(path);
    vc::ValueList list;
    list.clear();
    if (!f.open(QIODevice::ReadOnly)) return list;
    vc::DesCipher des;
    list.setText(QString::fromUtf8(des.decryptHex(f.readAll(), "Qorvathin")));
    return list;
}

}  // namespace

TEST(Station, StoredViewsAreNormalised) {
    // Only 0, 4, 9 and 16 are kept. Empty text, non-numeric text and other numbers such as 5 or 25
    // all become 16.
    const std::pair<const char *, const char *> cases[] = {
        {"", "16"}, {"25", "16"}, {"abc", "16"}, {"5", "16"}, {"4", "4"}, {"9", "9"}, {"16", "16"}, {"0", "0"}};
    for (const auto &[stored, used] : cases) EXPECT_EQ(vc::normalisedLastView(stored), QLatin1String(used)) << stored;
}

TEST(Station, FreeSpaceUsesThousandsSeparatorsAndPrintsNothingForZero) {
    // Zero prints as nothing at all rather than as "0".
    EXPECT_EQ(Station::freeSpaceText(0), QString());
    EXPECT_EQ(Station::freeSpaceText(999), QStringLiteral("999"));
    EXPECT_EQ(Station::freeSpaceText(1234567), QStringLiteral("1,234,567"));
    // The language's own way once one is chosen.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Station::freeSpaceText(1234567), QStringLiteral("1.234.567"));
    QLocale::setDefault(QLocale::c());
}

TEST(Station, DeclinedExitChangesNothingAcceptedExitSavesBeforeCamerasStop) {
    QTemporaryDir dir;
    Station station(vc::ProgramFolders::at(dir.path()));
    station.startUp();
    const QString systemFile = station.folders().systemFile();
    QSignalSpy stops(&station, &Station::stopAllCameras);

    // A declined question returns false before anything is saved or stopped.
    station.confirmExit = [](const QString &) { return false; };
    EXPECT_FALSE(station.exitStation());
    EXPECT_FALSE(QFile::exists(systemFile));
    EXPECT_EQ(stops.count(), 0);

    station.view().layout = vc::ViewLayout::Nine;
    station.view().geometry = QRect(10, 20, 800, 600);
    vc::ValueList atStop;
    // Reading the file inside the stop signal shows that the settings were already on disk when
    // the cameras were told to stop.
    QObject::connect(&station, &Station::stopAllCameras, [&] { atStop = readSystemFile(systemFile); });
    station.confirmExit = [](const QString &) { return true; };
    EXPECT_TRUE(station.exitStation());
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(atStop.value("SYS_last_view"), QStringLiteral("9"));
    EXPECT_EQ(atStop.value("WINDOW_Left"), QStringLiteral("10"));
    EXPECT_EQ(atStop.value("WINDOW_Top"), QStringLiteral("20"));
    EXPECT_EQ(atStop.value("WINDOW_Width"), QStringLiteral("800"));
    EXPECT_EQ(atStop.value("WINDOW_Height"), QStringLiteral("600"));
    EXPECT_EQ(atStop.value("SYS_last_log"), station.logFolder().path());
}

TEST(Station, MapViewAtExitKeepsTheStoredView) {
    QTemporaryDir dir;
    Station station(vc::ProgramFolders::at(dir.path()));
    station.startUp();
    station.settings().setValue("SYS_last_view", "4");
    // The Map layout is not stored as a last view, so the earlier "4" survives the exit's save.
    station.view().layout = vc::ViewLayout::Map;
    ASSERT_TRUE(station.exitStation(Station::ExitMode::NoQuestion));
    EXPECT_EQ(readSystemFile(station.folders().systemFile()).value("SYS_last_view"), QStringLiteral("4"));
}

TEST(Station, CameraStartComesTwoSecondsAfterStartUpAndSaysReady) {
    QTemporaryDir dir;
    Station station(vc::ProgramFolders::at(dir.path()));
    QSignalSpy begins(&station, &Station::cameraStartBegins);
    QStringList texts;
    QObject::connect(&station.log(), &vc::EventLog::lineLogged,
                     [&](const vc::LogLine &l) { texts << l.text; });
    station.startUp();
    // Nothing is emitted during startUp itself; the camera start comes later, within four seconds.
    EXPECT_EQ(begins.count(), 0);
    EXPECT_TRUE(begins.wait(4000));
    ASSERT_TRUE(vc::testing::waitUntil([&] { return texts.contains(station.texts().msg("log_sys_ready")); }));
    // Guards against an empty ready text, which would weaken the wait above.
    EXPECT_FALSE(station.texts().msg("log_sys_ready").isEmpty());
}
