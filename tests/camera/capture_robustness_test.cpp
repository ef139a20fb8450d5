/*
 * Checks how CaptureControl behaves when things go wrong: a network source that stops and returns,
 * a source that never opens, a disk that fills up or has no room for a file even in a non-English
 * locale, and a recording process killed with SIGKILL. The kill test reruns this same test binary
 * with a filter so that only CaptureKillChild runs. It passes the child's settings through
 * environment variables and reads its progress from stdout. The last test serves the live stream
 * through StreamPublisher and checks HTTP Basic authorization. Tests that mount tmpfs need root
 * and skip otherwise.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <unistd.h>

#include "camera/stream/stream_publisher.h"
#include "capture_test_support.h"
#include "support/mjpeg_server.h"

namespace vc {

using test::probe;
using test::waitFor;

namespace {

using testing::freeTcpPort;
using testing::MjpegServer;

}  // namespace

TEST(CaptureRobustness, ANetworkSourceThatDropsEndsTheCaptureAndComesBack) {
    // MjpegServer serves a picture stream on a free local port; stop and start below make the
    // camera drop off and return.
    MjpegServer server(freeTcpPort());
    server.start();
    test::ProfileFolder profile({QStringLiteral("Net=") + server.url()});
    CaptureControl control(QStringLiteral("V2"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("Motion JPEG"));
    QSignalSpy lost(&control, &CaptureControl::signalLost), restored(&control, &CaptureControl::signalRestored),
        ended(&control, &CaptureControl::captureEnd);
    // The server may need a moment to listen: the first attempts fail and are retried.
    control.setConnected(true);
    // Five decoded pictures show the stream flows; the server's pictures are 320x240.
    ASSERT_TRUE(waitFor([&] { return control.captureStats().framesDecoded > 5; }, 15000));
    EXPECT_EQ(control.videoFormat(), QSize(320, 240));
    const QString file = profile.file(QStringLiteral("net.avi"));
    control.setCapFilename(file);
    ASSERT_TRUE(control.startCapture());
    QTest::qWait(1000);
    // Counts are taken now because retries at start may already have fired signalLost and
    // signalRestored.
    const int lostBefore = lost.count(), restoredBefore = restored.count();

    server.stop();
    // Stopping the server ends the capture once, with SourceLost as its reason.
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }, 10000));
    EXPECT_EQ(ended.first().at(0).value<CaptureEndReason>(), CaptureEndReason::SourceLost);
    EXPECT_FALSE(control.isCapturing());
    EXPECT_TRUE(control.isConnected()) << "the control stays connected while retrying";
    EXPECT_TRUE(control.isSignalLost());
    EXPECT_EQ(lost.count(), lostBefore + 1);
    // The file recorded before the drop is closed and playable.
    const test::Probe p = probe(file);
    ASSERT_TRUE(p.ok) << p.errors.toStdString();
    EXPECT_GT(p.framesRead, 10);
    EXPECT_GE(p.framesHeader, p.framesRead) << "closed with its index";

    server.start();
    // Restarting the server brings the signal back within 20 s of retries.
    ASSERT_TRUE(waitFor([&] { return restored.count() > restoredBefore; }, 20000));
    EXPECT_FALSE(control.isSignalLost());
    const qint64 decoded = control.captureStats().framesDecoded;
    // New pictures are decoded after the return, not just a signal.
    EXPECT_TRUE(waitFor([&] { return control.captureStats().framesDecoded > decoded + 5; }, 5000));
    control.setConnected(false);
}

TEST(CaptureRobustness, ASourceThatCannotBeOpenedShowsSignalLost) {
    // A free port with nothing listening, so every attempt to open fails.
    test::ProfileFolder profile({QStringLiteral("Gone=http://127.0.0.1:%1/").arg(freeTcpPort())});
    CaptureControl control(QStringLiteral("V4"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    QSignalSpy lost(&control, &CaptureControl::signalLost);
    control.setConnected(true);
    // One signalLost comes after the first failed attempt, and the control stays connected to
    // retry.
    ASSERT_TRUE(waitFor([&] { return lost.count() == 1; }, 5000));
    EXPECT_TRUE(control.isConnected());
    EXPECT_TRUE(control.isSignalLost());
    QTest::qWait(3500);  // retries at 1 s and 2 s report nothing new
    EXPECT_EQ(lost.count(), 1);
    control.setConnected(false);  // a disconnect during the back-off does not wait for it
    // Disconnecting clears the lost state.
    EXPECT_FALSE(control.isSignalLost());
}

TEST(CaptureRobustness, AFullDiskEndsTheCaptureWithACompleteFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    // A 2 MB tmpfs fills up within the test; a non-zero exit from mount skips it.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=2m"), QStringLiteral("tmpfs"), mountPoint}) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // The destructor unmounts on every way out of the test, including a failed ASSERT.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint};

    // Large JPEG pictures at 25 a second fill the 2 MB within the 20 s allowed.
    test::ProfileFolder profile({QStringLiteral("Cam=synthetic:size=640x480&fps=25&jpeg=1&noise=8")});
    CaptureControl control(QStringLiteral("V5"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("Motion JPEG"));
    QSignalSpy ended(&control, &CaptureControl::captureEnd);
    control.setConnected(true);
    const QString file = mountPoint + QStringLiteral("/full.avi");
    control.setCapFilename(file);
    ASSERT_TRUE(control.startCapture());
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }, 20000));
    EXPECT_EQ(ended.first().at(0).value<CaptureEndReason>(), CaptureEndReason::DiskFull);
    // lastEnd keeps the reason after the signal.
    EXPECT_EQ(control.lastEnd().reason, CaptureEndReason::DiskFull);
    EXPECT_FALSE(control.isCapturing());
    // Over 500000 bytes reached the file before the space ran out.
    EXPECT_GT(control.capFileSize(), 500000);
    const test::Probe p = probe(file);
    ASSERT_TRUE(p.ok) << p.errors.toStdString();
    EXPECT_GT(p.framesRead, 5);
    EXPECT_GE(p.framesHeader, p.framesRead) << "the index was written";
    // capFileSize agrees with the size on disk after the end.
    EXPECT_EQ(QFileInfo(file).size(), control.capFileSize());
    control.setConnected(false);
    QTest::qWait(200);
}

TEST(CaptureRobustness, AFileThatCannotBeCreatedOnAFullDriveIsDiskFullInAnyLanguage) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir dir;
    // German system messages: strerror(ENOSPC) no longer says "No space left on device".
    const QString locales = dir.filePath(QStringLiteral("locales"));
    QDir().mkpath(locales);
    QFile definition(dir.filePath(QStringLiteral("de_messages")));
    ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
    // A locale definition holding only LC_MESSAGES, copied from de_DE.
    definition.write("LC_MESSAGES\ncopy \"de_DE\"\nEND LC_MESSAGES\n");
    definition.close();
    QProcess localedef;  // warns of the categories left out; only messages are needed
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), definition.fileName(),
                                                  QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                  locales + QStringLiteral("/de_DE.UTF-8")});
    // Allows up to 30 s to compile the locale into the locales folder.
    localedef.waitForFinished(30000);
    // The current message locale, saved so RestoreLocale can put it back, and clear LOCPATH, when
    // the test leaves.
    const std::string previous = std::setlocale(LC_MESSAGES, nullptr);
    // LOCPATH makes the C library look for locales in this folder.
    qputenv("LOCPATH", QFile::encodeName(locales));
    struct RestoreLocale {
        std::string previous;
        ~RestoreLocale() {
            std::setlocale(LC_MESSAGES, previous.c_str());
            qunsetenv("LOCPATH");
        }
    } restore{previous};
    if (!std::setlocale(LC_MESSAGES, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German messages here (localedef and the locales package)";
    // Proves the system message for a full disk is translated, so the DiskFull check below cannot
    // rest on English text.
    ASSERT_FALSE(QString::fromLocal8Bit(std::strerror(ENOSPC)).contains(QLatin1String("space")));

    // A drive without a free inode: not even an empty file can be created on it.
    const QString mountPoint = dir.filePath(QStringLiteral("full"));
    QDir().mkpath(mountPoint);
    // Creating the file then fails with ENOSPC, whose text here is German.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=1m,nr_inodes=1"), QStringLiteral("tmpfs"),
                                                    mountPoint}) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint};

    test::ProfileFolder profile({QStringLiteral("Cam=synthetic:size=320x240&fps=25&jpeg=1")});
    CaptureControl control(QStringLiteral("V7"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("Motion JPEG"));
    QSignalSpy ended(&control, &CaptureControl::captureEnd);
    control.setConnected(true);
    control.setCapFilename(mountPoint + QStringLiteral("/full.avi"));
    // startCapture still succeeds; the failure to create the file comes back through captureEnd.
    ASSERT_TRUE(control.startCapture());
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }, 10000));
    // On failure, the signal's second argument is printed as text.
    EXPECT_EQ(ended.first().at(0).value<CaptureEndReason>(), CaptureEndReason::DiskFull)
        << ended.first().at(1).toString().toStdString();
    EXPECT_FALSE(control.isCapturing());
    control.setConnected(false);
}

// Runs only as the child of the SIGKILL test: records until killed, telling the parent how
// many pictures are in the file.
TEST(CaptureKillChild, RecordsUntilKilled) {
    // The parent passes the file, source, codec and container through these variables; without
    // them the test is skipped.
    const QString file = qEnvironmentVariable("VC_KILL_CHILD_FILE");
    if (file.isEmpty()) GTEST_SKIP() << "child of CaptureRobustness.SigkillLeavesAReadableFile";
    test::ProfileFolder profile({qEnvironmentVariable("VC_KILL_CHILD_SOURCE")});
    CaptureControl control(QStringLiteral("V6"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.choices.videoCodecIndex = test::codecIndex(qEnvironmentVariable("VC_KILL_CHILD_CODEC"));
    // containerNamed turns "AVI" or "MP4" into the container.
    control.choices.container = containerNamed(qEnvironmentVariable("VC_KILL_CHILD_CONTAINER"));
    control.setConnected(true);
    control.setCapFilename(file);
    ASSERT_TRUE(control.startCapture());
    // 600 reports 50 ms apart span 30 s, longer than the parent's limit of recordMs + 16000, at
    // most 28 s.
    for (int i = 0; i < 600; ++i) {
        QTest::qWait(50);
        std::printf("written %lld\n", static_cast<long long>(control.captureStats().framesWritten));
        // Flushed each time, since stdout to a pipe is buffered and the parent reads line by line.
        std::fflush(stdout);
    }
}

// A recording process killed at any moment leaves a file that plays: an AVI up to its last
// flush (everything written until a second before the kill), a fragmented MP4 up to its last
// fragment (a fragment a second: at least 90 % of all the seconds recorded, over 12 s).
TEST(CaptureRobustness, SigkillLeavesAReadableFile) {
    struct Case {
        const char *codec;
        const char *container;
        qint64 recordMs;     // from the first picture written to the kill
        qint64 measuredMs;   // pictures written until this long before the kill must be in the file
        // percent is the share of those pictures the file must hold.
        int percent;
    };
    const Case cases[] = {
        {"XviD MPEG-4 Codec", "AVI", 4000, 1000, 90},
        {"Motion JPEG", "AVI", 4000, 1000, 90},
        {"H.264", "MP4", 12000, 0, 90},
        {"Motion JPEG", "MP4", 12000, 0, 90},
        {"XviD MPEG-4 Codec", "MP4", 12000, 0, 90},
    };
    for (const Case &c : cases) {
        if (test::codecIndex(QString::fromLatin1(c.codec)) < 0) continue;  // no H.264 encoder here
        SCOPED_TRACE(std::string(c.codec) + " in " + c.container);
        QTemporaryDir dir;
        const RecordingContainer container = containerNamed(QString::fromLatin1(c.container));
        const QString file = dir.filePath(QStringLiteral("killed") + containerSuffix(container));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VC_KILL_CHILD_FILE"), file);
        // The source in the profile's Name=url form.
        env.insert(QStringLiteral("VC_KILL_CHILD_SOURCE"), QStringLiteral("Cam=synthetic:size=320x240&fps=25&jpeg=1"));
        env.insert(QStringLiteral("VC_KILL_CHILD_CODEC"), QString::fromLatin1(c.codec));
        env.insert(QStringLiteral("VC_KILL_CHILD_CONTAINER"), QString::fromLatin1(c.container));
        // The child test needs no screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // The same test binary, run for the child test only.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CaptureKillChild.RecordsUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());

        // (time, pictures written) as the child reports them.
        std::vector<std::pair<qint64, long long>> reports;
        QElapsedTimer clock;
        clock.start();
        // The limit covers start-up plus recordMs; the break below normally ends the loop sooner.
        while (clock.elapsed() < c.recordMs + 16000) {
            child.waitForReadyRead(100);
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                // Each "written N" line becomes (ms since start, N); other output is ignored.
                if (line.startsWith("written ")) reports.emplace_back(clock.elapsed(), line.mid(8).toLongLong());
            }
            // Stops once recordMs has passed since the first report with a picture written, which
            // for MP4 is 12000 ms.
            if (!reports.empty() && reports.back().second > 0 &&
                clock.elapsed() - std::find_if(reports.begin(), reports.end(), [](auto &r) { return r.second > 0; })->first >
                    c.recordMs)
                break;
        }
        // Once there are reports, the child is killed with SIGKILL, which gives it no chance to
        // close its file.
        ASSERT_FALSE(reports.empty());
        ::kill(pid_t(child.processId()), SIGKILL);
        const qint64 killedAt = clock.elapsed();
        child.waitForFinished();
        long long measured = 0;
        // measured is the last count reported at least measuredMs before the kill: killed at 9000
        // ms with measuredMs 1000, it is the count reported at 8000 ms or just before.
        for (const auto &[t, n] : reports)
            if (t <= killedAt - c.measuredMs) measured = n;
        // More than 50 pictures, so the percentage below checks a real amount.
        ASSERT_GT(measured, 50);

        const test::Probe p = probe(file);
        ASSERT_TRUE(p.ok) << p.errors.toStdString();
        // For example, measured 300 at 90 % means the probe must read at least 270 pictures.
        EXPECT_GE(p.framesRead, measured * c.percent / 100)
            << "written until " << c.measuredMs << " ms before the kill: " << measured;
    }
}

TEST(CaptureRobustness, LiveStreamNeedsThePassword) {
    test::ProfileFolder profile({QStringLiteral("Cam=synthetic:size=320x240&fps=25&jpeg=1")});
    CaptureControl control(QStringLiteral("V7"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.setConnected(true);
    // Serves the pictures of control.frames() under the control's name.
    StreamPublisher stream(control.objectName(), control.frames());
    const quint16 port = freeTcpPort();
    stream.setServerPort(port);
    // Any request must carry this password.
    stream.setServerPassword(QStringLiteral("s3cret"));
    stream.setServerQuality(100);
    stream.setServerMode(true);
    // isServing is true straight after switching on.
    ASSERT_TRUE(stream.isServing());

    QNetworkAccessManager net;
    // Fetches the snapshot with an optional Authorization header, waits up to 10 s and returns the
    // status and body; deleteLater frees the reply on a later event loop turn, after it is read
    // here.
    auto get = [&](const QByteArray &authorization) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/snapshot.jpg").arg(port)));
        if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
        QNetworkReply *reply = net.get(request);
        waitFor([&] { return reply->isFinished(); }, 10000);
        reply->deleteLater();
        return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    // Without a header the answer is 401, and the body is not a JPEG (FF D8 starts every JPEG).
    const auto [refused, refusedBody] = get({});
    EXPECT_EQ(refused, 401);
    EXPECT_FALSE(refusedBody.startsWith("\xFF\xD8"));
    const auto [wrong, wrongBody] = get("Basic " + QByteArray("viewer:nope").toBase64());
    EXPECT_EQ(wrong, 401);
    // The user name is not checked: any name with the right password gets 200.
    const auto [ok, jpeg] = get("Basic " + QByteArray("anyone:s3cret").toBase64());
    EXPECT_EQ(ok, 200);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(picture.size(), QSize(320, 240));

    stream.setServerMode(false);
    // Switched off, the server stops serving.
    EXPECT_FALSE(stream.isServing());
    control.setConnected(false);
}

}  // namespace vc
