/*
 * Tests VoiceAlert against a fresh temporary profile folder. seedDefaultAlerts writes any missing
 * default camera and sensor wav files, and probeSoundFile reads a file's frame count. play decodes
 * the file for a number and kind and reports through the played or playFailed signal after it
 * returns. The fixture gives each test an empty Profile/ path, and the helpers write files into it
 * or probe them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "alarm/voice_alert.h"
#include "notify/print_qt.h"

namespace vc {
namespace {

class VoiceAlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The trailing slash matters because file names are appended directly, as in the alertFile
        // test below.
        profile_ = dir_.path() + QStringLiteral("/Profile/");
    }
    void writeFile(const QString &name, const QByteArray &bytes) {
        // The profile folder exists only after something is written into it, so it is created
        // first.
        QDir().mkpath(profile_);
        QFile f(profile_ + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    qint64 framesOf(const QString &name) const {
        const auto info = probeSoundFile(profile_ + name);
        // Returns -1 for a file that does not probe, so a frame comparison against it cannot pass.
        return info ? info->frames : -1;
    }
    QTemporaryDir dir_;
    QString profile_;
};

TEST_F(VoiceAlertTest, SeedFillsOnlyMissingAlerts) {
    writeFile(QStringLiteral("cam2.wav"), "the operator's own");
    // 16 camera files (cam0 to cam15) plus 8 sensor files (Sen0 to Sen7) make 24. The existing
    // cam2 is kept, which leaves 23 written. A second seed finds nothing missing and returns 0.
    EXPECT_EQ(VoiceAlert::seedDefaultAlerts(profile_), 23);
    for (int n = 0; n < 16; ++n)
        EXPECT_TRUE(probeSoundFile(profile_ + QStringLiteral("cam%1.wav").arg(n)) || n == 2) << n;
    for (int n = 0; n < 8; ++n)
        EXPECT_TRUE(probeSoundFile(profile_ + QStringLiteral("Sen%1.wav").arg(n))) << n;
    QFile own(profile_ + QStringLiteral("cam2.wav"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("the operator's own"));
    EXPECT_TRUE(QFileInfo(profile_ + QStringLiteral("cam0.wav")).isWritable());
    EXPECT_EQ(VoiceAlert::seedDefaultAlerts(profile_), 0);
}

TEST_F(VoiceAlertTest, PlayDecodesTheAlertOfTheGivenKindAndNumber) {
    ASSERT_EQ(VoiceAlert::seedDefaultAlerts(profile_), 24);
    // With the Null sink, play still decodes the file and reports frame counts, as the checks
    // below rely on.
    VoiceAlert alert(profile_, AudioSink::Null);
    QSignalSpy played(&alert, &VoiceAlert::played);
    QSignalSpy failed(&alert, &VoiceAlert::playFailed);
    // A return of 0 only means the request was accepted. The outcome arrives later through played.
    EXPECT_EQ(alert.play(3, AlertKind::CAMERA), 0);
    EXPECT_EQ(alert.play(5, AlertKind::SENSOR), 0);
    while (played.count() < 2) ASSERT_TRUE(played.wait(5000));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(played[0][0].toInt(), 3);
    EXPECT_EQ(played[0][1].value<AlertKind>(), AlertKind::CAMERA);
    EXPECT_EQ(played[0][2].toLongLong(), framesOf(QStringLiteral("cam3.wav")));
    EXPECT_EQ(played[1][0].toInt(), 5);
    EXPECT_EQ(played[1][1].value<AlertKind>(), AlertKind::SENSOR);
    EXPECT_EQ(played[1][2].toLongLong(), framesOf(QStringLiteral("Sen5.wav")));
    EXPECT_GT(played[1][2].toLongLong(), 4000) << "a spoken alert lasts about a second";
}

TEST_F(VoiceAlertTest, PlayRefusesMissingOrUndecodableFiles) {
    writeFile(QStringLiteral("cam1.wav"), "not a sound at all");
    writeFile(QStringLiteral("Sen2.wav"), QByteArray());
    VoiceAlert alert(profile_, AudioSink::Null);
    QSignalSpy played(&alert, &VoiceAlert::played);
    // Garbage content, an empty file, a missing cam7 and a negative number each return -1 at once,
    // and none emits played.
    EXPECT_EQ(alert.play(1, AlertKind::CAMERA), -1);
    EXPECT_EQ(alert.play(2, AlertKind::SENSOR), -1);
    EXPECT_EQ(alert.play(7, AlertKind::CAMERA), -1);
    EXPECT_EQ(alert.play(-1, AlertKind::SENSOR), -1);
    EXPECT_FALSE(played.wait(200));
}

TEST(VoiceAlertFile, NamesFollowTheKind) {
    const QString p = QStringLiteral("/p/");
    EXPECT_EQ(VoiceAlert::alertFile(p, 12, AlertKind::CAMERA), QStringLiteral("/p/cam12.wav"));
    EXPECT_EQ(VoiceAlert::alertFile(p, 0, AlertKind::SENSOR), QStringLiteral("/p/Sen0.wav"));
}

}  // namespace
}  // namespace vc
