#include "settings/settings_saver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "settings/system_settings.h"
#include "support/wait.h"

namespace vc {
namespace {

QString savedValue(const QString &path, const QString &key) {
    SystemSettings in;
    return in.loadFile(path) ? in.value(key) : QStringLiteral("<unreadable>");
}

class SettingsSaverTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("system.dat"));
    SettingsSaver saver{path};
    SystemSettings settings;
};

// Marker drops in quick succession: the file ends with the last drop's places, whatever
// was still being written when it came.
TEST_F(SettingsSaverTest, TheNewestContentWins) {
    for (int drop = 1; drop <= 40; ++drop) {
        settings.setValue(QStringLiteral("P_MapCam3.left"), QString::number(drop));
        saver.save(settings);
    }
    ASSERT_TRUE(testing::waitUntil([&] { return saver.isIdle(); }));
    EXPECT_EQ(savedValue(path, QStringLiteral("P_MapCam3.left")), QStringLiteral("40"));

    settings.setValue(QStringLiteral("P_MapCam3.left"), QStringLiteral("41"));
    saver.save(settings);
    ASSERT_TRUE(testing::waitUntil([&] { return saver.isIdle(); }));
    EXPECT_EQ(savedValue(path, QStringLiteral("P_MapCam3.left")), QStringLiteral("41"));
}

// The exit routine's save comes last even when drops are still being saved: a drop's
// content waiting behind it is older and never written after it.
TEST_F(SettingsSaverTest, ASaveNowIsNotOverwrittenByOlderContent) {
    settings.setValue(QStringLiteral("SYS_last_view"), QStringLiteral("1"));
    saver.save(settings);  // being written
    settings.setValue(QStringLiteral("SYS_last_view"), QStringLiteral("2"));
    saver.save(settings);  // waiting
    settings.setValue(QStringLiteral("SYS_last_view"), QStringLiteral("4"));
    QString error;
    ASSERT_TRUE(saver.saveNow(settings, &error)) << error.toStdString();

    ASSERT_TRUE(testing::waitUntil([&] { return saver.isIdle(); }));
    testing::waitUntil([] { return false; }, 200);  // room for a stray late write
    EXPECT_EQ(savedValue(path, QStringLiteral("SYS_last_view")), QStringLiteral("4"));
}

TEST_F(SettingsSaverTest, AFailedSaveIsReportedWithTheFile) {
    const QString unwritable = dir.filePath(QStringLiteral("no such folder/system.dat"));
    SettingsSaver failing(unwritable);
    QSignalSpy failed(&failing, &SettingsSaver::saveFailed);
    failing.save(settings);
    ASSERT_TRUE(testing::waitUntil([&] { return failed.size() == 1; }));
    EXPECT_TRUE(failed[0][0].toString().startsWith(unwritable)) << failed[0][0].toString().toStdString();
    EXPECT_TRUE(failing.isIdle());
}

}  // namespace
}  // namespace vc
