// The station's one device catalogue: scans off the main thread, one more scan for any
// number of requests during a scan, and hot-plug: video nodes and sources.lst, nothing else.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "camera/capture/device_catalogue.h"
#include "capture_test_support.h"
#include "support/wait.h"

namespace vc {

using testing::waitUntil;

namespace {

void writeFile(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

TEST(DeviceCatalogue, RefreshScansOffTheCallersThreadAndAnnouncesTheList) {
    test::ProfileFolder profile({QStringLiteral("Yard=synthetic:")});
    QTemporaryDir dev;
    DeviceCatalogue devices(profile.path(), dev.path());
    QSignalSpy changed(&devices, &DeviceCatalogue::changed);
    EXPECT_FALSE(devices.isLoaded());
    devices.refresh();
    // The list arrives through the event loop, never within the call.
    EXPECT_FALSE(devices.isLoaded());
    EXPECT_EQ(devices.videoDeviceCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 10000));
    EXPECT_TRUE(devices.isLoaded());
    ASSERT_EQ(devices.videoDeviceCount(), 1);
    EXPECT_EQ(devices.videoDeviceName(0), "Yard");
    EXPECT_EQ(devices.videoInputCount(0), 1);
    EXPECT_EQ(devices.videoInputCount(-1), 0);
}

TEST(DeviceCatalogue, RequestsDuringAScanMakeOneMoreScan) {
    test::ProfileFolder profile({QStringLiteral("Yard=synthetic:")});
    QTemporaryDir dev;
    DeviceCatalogue devices(profile.path(), dev.path());
    QSignalSpy changed(&devices, &DeviceCatalogue::changed);
    devices.refresh();
    devices.refresh();
    devices.refresh();
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(changed.count(), 2);
}

TEST(DeviceCatalogue, SizesAreListedForSyntheticCamerasOnly) {
    test::ProfileFolder profile(
        {QStringLiteral("Yard=synthetic:size=320x240"), QStringLiteral("Gate=rtsp://10.0.0.5/")});
    const DeviceCatalogue &devices = profile.devices();
    EXPECT_FALSE(devices.supportedVideoFormats(0).isEmpty());
    EXPECT_TRUE(devices.supportedVideoFormats(1).isEmpty());
    EXPECT_TRUE(devices.supportedVideoFormats(2).isEmpty());
}

struct HotPlugCase {
    const char *what;
    std::function<void(const QString &profile, const QString &dev)> change;
    bool scansAgain;
    int videoDevicesAfter;  // checked when it scans again
};

void PrintTo(const HotPlugCase &c, std::ostream *os) { *os << c.what; }

class DeviceCatalogueHotPlug : public ::testing::TestWithParam<HotPlugCase> {};

TEST_P(DeviceCatalogueHotPlug, ScansAgainOnlyForVideoNodesAndSourcesList) {
    const HotPlugCase &c = GetParam();
    test::ProfileFolder profile({QStringLiteral("Yard=synthetic:")});
    QTemporaryDir dev;
    DeviceCatalogue devices(profile.path(), dev.path());
    devices.refreshNow();
    QSignalSpy changed(&devices, &DeviceCatalogue::changed);
    c.change(profile.path(), dev.path());
    if (c.scansAgain) {
        ASSERT_TRUE(waitUntil([&] { return changed.count() >= 1; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return devices.videoDeviceCount() == c.videoDevicesAfter; }, 5000));
    } else {
        QTest::qWait(700);
        EXPECT_EQ(changed.count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DeviceCatalogueHotPlug,
    ::testing::Values(
        HotPlugCase{"sources.lst written in place",
                    [](const QString &profile, const QString &) {
                        writeFile(profile + "/sources.lst", "Yard=synthetic:\nGate=rtsp://10.0.0.5/\n");
                    },
                    true, 2},
        HotPlugCase{"sources.lst replaced by a rename",
                    [](const QString &profile, const QString &) {
                        writeFile(profile + "/sources.new", "Yard=synthetic:\nA=synthetic:\nB=synthetic:\n");
                        QFile::remove(profile + "/sources.lst");
                        QFile::rename(profile + "/sources.new", profile + "/sources.lst");
                    },
                    true, 3},
        HotPlugCase{"a video node appears",
                    [](const QString &, const QString &dev) { writeFile(dev + "/video7", ""); }, true, 1},
        HotPlugCase{"a recording appears in the profile folder",
                    [](const QString &profile, const QString &) { writeFile(profile + "/V0.avi", "RIFF"); }, false,
                    1},
        HotPlugCase{"another device node appears",
                    [](const QString &, const QString &dev) { writeFile(dev + "/tty9", ""); }, false, 1}),
    [](const ::testing::TestParamInfo<HotPlugCase> &info) {
        QString name = QString::fromLatin1(info.param.what);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        return name.toStdString();
    });

}  // namespace vc
