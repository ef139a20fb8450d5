// A network camera that goes away for a minute: told once, tried again calmly, its return
// told with how long it was away, and a camera that recorded records again within 2 s.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include "recording/recording_control.h"
#include "support/rtsp_test_server.h"
#include "support/station_fixture.h"

namespace vc {
namespace {

using testing::liveProfile;
using testing::RtspTestServer;
using testing::StationFixture;
using testing::waitUntil;

constexpr int kAwaySeconds = 60;

// The lines about camera `n` from line `from` on: its FFmpeg lines, its source's problem and
// return, and the end and the restart of its recording when they are told on their own.
QStringList linesOf(StationFixture &f, int n, int from) {
    const QString number = QString::number(n);
    const QStringList starts{f.msg("log_ffmpeg_cam") + number + ": ", f.msg("log_src_problem") + number + ": ",
                             f.msg("log_src_back") + number, f.msg("log_cap_end_lost") + number,
                             f.msg("log_rec_resumed") + number};
    QStringList out;
    for (int i = from; i < f.lines.size(); ++i)
        for (const QString &start : starts)
            if (f.lines[i].text.startsWith(start)) {
                out << f.lines[i].text;
                break;
            }
    return out;
}

}  // namespace

// The fault: a lost camera's FFmpeg line came every 250 ms (20 a minute, then a notice, then
// again), 28,000 lines a day for a camera that stays down.
TEST(LostCamera, AMinuteAwayIsToldInAFewLinesAndTheCameraRecordsWithinTwoSecondsOfItsReturn) {
    RtspTestServer server(QStringLiteral("op"), QStringLiteral("pw"));
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    StationFixture f;
    {
        QFile sources(f.dir.filePath("Profile/sources.lst"));
        ASSERT_TRUE(sources.open(QIODevice::WriteOnly));
        const QByteArray url = server.url(QStringLiteral("op"), QStringLiteral("pw")).toUtf8();
        sources.write("Recording camera=" + url + "\r\nLive camera=" + url + "\r\n");
    }
    f.writeProfile(0, liveProfile(0));
    f.writeProfile(1, liveProfile(1));
    f.startCameras();
    CameraSlot &recording = f.cameras().slot(0);
    CameraSlot &live = f.cameras().slot(1);
    // Both cameras running first: only a precondition, given time for a machine whose two
    // cores are busy with other tests' encoders as the test run begins.
    ASSERT_TRUE(waitUntil([&] { return recording.capture().captureStats().framesDecoded > 5 && live.capture().captureStats().framesDecoded > 5; }, 60000));
    f.station->recording().toggleRecording(0);
    const QString first = recording.capture().capFilename();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(first).size() > 0; }, 5000));

    const int before = int(f.lines.size());
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return live.capture().isSignalLost() && recording.capture().isSignalLost(); }, 10000));
    QTest::qWait(kAwaySeconds * 1000);
    const QStringList away0 = linesOf(f, 0, before), away1 = linesOf(f, 1, before);
    // Why the camera cannot be opened (for the recording camera with the file its recording
    // ended in, so the split can be found), FFmpeg's first line; nothing else.
    for (const QStringList &away : {away0, away1}) {
        EXPECT_EQ(away.size(), 2) << away.join('\n').toStdString();
        EXPECT_EQ(away.filter(f.msg("log_src_problem")).size(), 1) << away.join('\n').toStdString();
        EXPECT_EQ(away.filter(f.msg("log_ffmpeg_cam")).size(), 1) << away.join('\n').toStdString();
    }
    EXPECT_EQ(away0.filter(f.msg("log_src_problem")).value(0).count(f.msg("log_src_rec_ended") + first), 1)
        << away0.join('\n').toStdString();
    EXPECT_TRUE(away1.filter(f.msg("log_src_rec_ended")).isEmpty()) << "the live camera recorded nothing";
    EXPECT_GE(recording.capture().awayMs(), kAwaySeconds * 1000);

    const int atReturn = int(f.lines.size());
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    QElapsedTimer sinceReturn;
    sinceReturn.start();
    ASSERT_TRUE(waitUntil([&] {
        return recording.recording() && recording.capture().capFilename() != first && QFileInfo(recording.capture().capFilename()).size() > 0;
    }, 10000));
    const qint64 recordingAgainMs = sinceReturn.elapsed();
    std::printf("recording again %lld ms after the camera's return\n", static_cast<long long>(recordingAgainMs));
    EXPECT_LE(recordingAgainMs, 2000);
    ASSERT_TRUE(waitUntil([&] { return !live.capture().isSignalLost(); }, 5000));

    // The whole minute of each camera, its return included: at most four lines, whether it
    // recorded or not.
    const QStringList live1 = linesOf(f, 1, before);
    EXPECT_LE(live1.size(), 4) << live1.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !linesOf(f, 0, atReturn).filter(f.msg("log_src_back")).isEmpty(); }, 5000));
    const QStringList recording0 = linesOf(f, 0, before);
    EXPECT_LE(recording0.size(), 4) << recording0.join('\n').toStdString();
    const QStringList back1 = linesOf(f, 1, atReturn);
    ASSERT_EQ(back1.filter(f.msg("log_src_back")).size(), 1) << back1.join('\n').toStdString();
    EXPECT_TRUE(back1.filter(f.msg("log_src_back")).first().contains(f.msg("log_src_back_after") + "1 min"))
        << back1.join('\n').toStdString();
    EXPECT_EQ(back1.filter(f.msg("log_repeated_1")).size(), 1) << "FFmpeg's repeats, counted" << back1.join('\n').toStdString();
    const QStringList back0 = linesOf(f, 0, atReturn);
    std::printf("camera 1 (live), the minute away and its return:\n  %s\ncamera 0 (recording):\n  %s\n",
                qPrintable(live1.join(QStringLiteral("\n  "))), qPrintable(linesOf(f, 0, before).join(QStringLiteral("\n  "))));
    // The return says the recording goes on, and in which file.
    ASSERT_EQ(back0.filter(f.msg("log_src_back")).size(), 1) << back0.join('\n').toStdString();
    EXPECT_TRUE(back0.filter(f.msg("log_src_back")).first().endsWith(f.msg("log_src_rec_resumed") + recording.capture().capFilename()))
        << back0.join('\n').toStdString();
    EXPECT_TRUE(back0.filter(f.msg("log_rec_resumed")).isEmpty()) << back0.join('\n').toStdString();
}

}  // namespace vc
