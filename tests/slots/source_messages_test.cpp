// What a camera's source says reaches the log: why it cannot be opened, once, in plain
// words; FFmpeg's own lines at grade 0 with the camera; never a password.
#include <gtest/gtest.h>

#include <QFile>

#include "support/rtsp_test_server.h"
#include "support/station_fixture.h"

using vc::testing::RtspTestServer;
using vc::testing::StationFixture;
using vc::testing::waitUntil;

TEST(SourceMessages, AWrongRtspPasswordIsLoggedOnceInPlainWordsAndNoPasswordIsLogged) {
    const QString password = QStringLiteral("s3cr3t-Pw");
    RtspTestServer server(QStringLiteral("admin"), password, RtspTestServer::Auth::Digest);
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    StationFixture f;
    {
        QFile sources(f.dir.filePath("Profile/sources.lst"));
        ASSERT_TRUE(sources.open(QIODevice::WriteOnly));
        sources.write(("Door=" + server.url(QStringLiteral("admin"), QStringLiteral("Wr0ngPass")) + "\r\n" +
                       "Yard=" + server.url(QStringLiteral("admin"), password) + "\r\n")
                          .toUtf8());
    }
    f.startCameras();
    const QString reason = f.msg("log_src_problem") + "0: " + f.msg("src_wrong_credentials");
    auto reasonLines = [&] {
        int n = 0;
        for (const auto &l : f.lines)
            if (l.text.startsWith(reason)) {
                EXPECT_EQ(l.marker, QStringLiteral("**")) << "grade 2";
                ++n;
            }
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return reasonLines() == 1; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return f.cameras().slot(1).V.GetStats().framesDecoded > 10; }, 10000));
    QTest::qWait(3500);  // retries after one and two seconds
    EXPECT_EQ(reasonLines(), 1) << "once per change, not once per retry";

    bool ffmpegSaidIt = false;
    for (const auto &l : f.lines) {
        EXPECT_FALSE(l.text.contains(password)) << l.text.toStdString();
        EXPECT_FALSE(l.text.contains(QLatin1String("Wr0ngPass"))) << l.text.toStdString();
        if (l.text.startsWith(f.msg("log_ffmpeg_cam") + "0: ") && l.text.contains(QLatin1String("401"))) {
            EXPECT_EQ(l.marker, QStringLiteral("-")) << "grade 0";
            ffmpegSaidIt = true;
        }
        EXPECT_FALSE(l.text.startsWith(f.msg("log_src_problem") + "1:")) << "camera 1 opens";
    }
    EXPECT_TRUE(ffmpegSaidIt) << "FFmpeg's own words for camera 0";
}
