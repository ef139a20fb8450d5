// What a camera's source says reaches the log: why it cannot be opened, once, in plain
// words; FFmpeg's own lines at grade 0 with the camera; never a password. What another
// layer adds to a loss or a return stands alone when no such line is coming.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "camera/camera_slot.h"
#include "camera/capture/device_catalogue.h"
#include "camera/source_messages.h"
#include "core/event_sink.h"
#include "settings/interface_texts.h"
#include "support/rtsp_test_server.h"
#include "support/station_fixture.h"

using vc::testing::RtspTestServer;
using vc::testing::StationFixture;
using vc::testing::waitUntil;

// Camera 0 gets a URL with the wrong password and camera 1 the right one, both on one test server
// using digest authentication. The log must hold exactly one grade-2 credentials line for camera
// 0, an FFmpeg line at grade 0 mentioning 401, and neither password anywhere.
TEST(SourceMessages, AWrongRtspPasswordIsLoggedOnceInPlainWordsAndNoPasswordIsLogged) {
    const QString password = QStringLiteral("s3cr3t-Pw");
    RtspTestServer server(QStringLiteral("admin"), password, RtspTestServer::Auth::Digest);
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    StationFixture f;
    {
        QFile sources(f.dir.filePath("Profile/sources.lst"));
        ASSERT_TRUE(sources.open(QIODevice::WriteOnly));
        // Each sources.lst entry is name=URL ending in CRLF. Door becomes camera 0 and Yard camera
        // 1.
        sources.write(("Door=" + server.url(QStringLiteral("admin"), QStringLiteral("Wr0ngPass")) + "\r\n" +
                       "Yard=" + server.url(QStringLiteral("admin"), password) + "\r\n")
                          .toUtf8());
    }
    f.startCameras();
    // The expected line is the problem prefix, the camera number 0 and the wrong-credentials text.
    const QString reason = f.msg("log_src_problem") + "0: " + f.msg("src_wrong_credentials");
    // Counts the lines that start with the reason, and checks each one carries the "**" marker on
    // the way.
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
    // Camera 1 decoding frames shows that the server itself works while camera 0 keeps failing.
    ASSERT_TRUE(waitUntil([&] { return f.cameras().slot(1).capture().captureStats().framesDecoded > 10; }, 10000));
    QTest::qWait(3500);  // retries after one and two seconds
    EXPECT_EQ(reasonLines(), 1) << "once per change, not once per retry";

    bool ffmpegSaidIt = false;
    for (const auto &l : f.lines) {
        EXPECT_FALSE(l.text.contains(password)) << l.text.toStdString();
        EXPECT_FALSE(l.text.contains(QLatin1String("Wr0ngPass"))) << l.text.toStdString();
        // Only camera 0's FFmpeg lines that carry the server's 401 answer count here.
        if (l.text.startsWith(f.msg("log_ffmpeg_cam") + "0: ") && l.text.contains(QLatin1String("401"))) {
            EXPECT_EQ(l.marker, QStringLiteral("-")) << "grade 0";
            ffmpegSaidIt = true;
        }
        // Camera 1 opens, so no problem line may name it.
        EXPECT_FALSE(l.text.startsWith(f.msg("log_src_problem") + "1:")) << "camera 1 opens";
    }
    EXPECT_TRUE(ffmpegSaidIt) << "FFmpeg's own words for camera 0";
}

namespace {

// Keeps just the text of plain log lines, so a case can compare exactly what was told and in what
// order.
class LoggedLines : public vc::EventSink {
public:
    void logLine(const QString &text, int) override { texts << text; }
    void logAlarm(const QString &, const QString &, const QString &) override {}
    void logSensor(int, const QString &, const QString &) override {}
    QStringList texts;
};

}  // namespace

// The fault this guards against: a recording's end or resumption waiting for a line that
// never comes is never told, and its file cannot be found.
TEST(SourceMessages, WordsForALossOrReturnLineThatIsNotComingStandAlone) {
    QTemporaryDir profile, dev;
    vc::DeviceCatalogue devices(profile.path(), dev.path());
    // One slot, number 3, serves every case. Each case ends by reporting None, so the next case
    // starts with no problem held.
    vc::CameraSlot slot(3, devices);
    vc::InterfaceTexts texts;
    ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
    using Messages = std::unique_ptr<vc::SourceMessages>;
    struct Case {
        const char *name;
        std::function<void(Messages &)> act;
        QStringList expected;
    };
    // Emits the capture's problem signal directly, as the source would, with an empty detail text.
    const auto problem = [&](vc::SourceProblem p) { emit slot.capture().sourceProblemChanged(p, QString()); };
    const Case cases[] = {
        {"the camera is back before its reason held",
         [&](Messages &m) {
             // The second text is the one expected in the log, standing alone. The camera returns
             // before any reason is logged for the loss it would follow.
             m->addToLossLine(3, QStringLiteral("; ended"), QStringLiteral("ended alone"), vc::grade::Minor);
             problem(vc::SourceProblem::HostUnreachable);
             problem(vc::SourceProblem::None);
         },
         {QStringLiteral("ended alone")}},
        {"no return line is held",
         [&](Messages &m) { m->addToReturnLine(3, QStringLiteral("; resumed"), QStringLiteral("resumed alone"), vc::grade::Plain); },
         {QStringLiteral("resumed alone")}},
        {"the station closes before the reason comes",
         [&](Messages &m) {
             m->addToLossLine(3, QStringLiteral("; ended"), QStringLiteral("ended alone"), vc::grade::Minor);
             problem(vc::SourceProblem::HostUnreachable);
             // Destroying the messages while the reason is still pending must still tell the loss.
             m.reset();
         },
         {QStringLiteral("ended alone")}},
        {"a second end before the reason keeps the first",
         [&](Messages &m) {
             m->addToLossLine(3, QStringLiteral("; first"), QStringLiteral("first alone"), vc::grade::Minor);
             // A second end before the reason arrives does not replace the first. Both standalone
             // texts appear, in order.
             m->addToLossLine(3, QStringLiteral("; second"), QStringLiteral("second alone"), vc::grade::Minor);
             problem(vc::SourceProblem::HostUnreachable);
             problem(vc::SourceProblem::None);
         },
         {QStringLiteral("first alone"), QStringLiteral("second alone")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoggedLines events;
        // Each case gets fresh messages that write into that case's own sink, so one case's lines
        // never leak into another's.
        Messages messages = std::make_unique<vc::SourceMessages>(texts, events);
        messages->watch(slot);
        c.act(messages);
        EXPECT_EQ(events.texts, c.expected) << "told at once, not when the station closes";
        // Destroying the messages afterwards must not repeat a line already told.
        messages.reset();
        EXPECT_EQ(events.texts, c.expected) << "and only once";
        problem(vc::SourceProblem::None);
    }
}
