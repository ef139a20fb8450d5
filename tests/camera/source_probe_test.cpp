// The network camera form's "Test": one try off the main thread brings the first picture,
// or the plain reason there is none, within the deadline.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>

#include "camera/source_probe.h"
#include "support/rtsp_test_server.h"
#include "support/wait.h"

namespace vc {

using testing::RtspTestServer;
using testing::waitUntil;

namespace {

// arrived stays false unless finished fires. ms is measured by tryUrl from the call to start until
// the wait ends.
struct Outcome {
    bool arrived = false;
    QImage picture;
    SourceProblem problem = SourceProblem::Other;
    qint64 ms = 0;
};

// One probe runs per call with the given deadline, and the wait allows 5 s beyond it for finished.
// The slot captures o by reference, which holds because probe and o both live until the return.
Outcome tryUrl(const QString &url, int timeoutMs = 10000) {
    SourceProbe probe;
    Outcome o;
    QObject::connect(&probe, &SourceProbe::finished, [&](const QImage &picture, SourceProblem problem, const QString &) {
        o.arrived = true;
        o.picture = picture;
        o.problem = problem;
    });
    QElapsedTimer clock;
    clock.start();
    probe.start(url, timeoutMs);
    // isRunning must already be true when start returns, so start hands the try off instead of
    // blocking until the result.
    EXPECT_TRUE(probe.isRunning());
    waitUntil([&] { return o.arrived; }, timeoutMs + 5000);
    o.ms = clock.elapsed();
    return o;
}

}  // namespace

TEST(SourceProbe, TheFirstPictureOrThePlainReasonWithinTheDeadline) {
    RtspTestServer server(QStringLiteral("admin"), QStringLiteral("pw-1"));
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    QTcpServer closed;
    // Listening and then closing yields a local port that nothing listens on, for the
    // unreachable-host case.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = closed.serverPort();
    closed.close();
    const struct {
        const char *what;
        QString url;
        bool picture;
        SourceProblem problem;
    } cases[] = {
        {"right password", server.url(QStringLiteral("admin"), QStringLiteral("pw-1")), true, SourceProblem::None},
        {"wrong password", server.url(QStringLiteral("admin"), QStringLiteral("nope")), false,
         SourceProblem::WrongCredentials},
        {"nobody listens", QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(deadPort), false, SourceProblem::HostUnreachable},
        {"test camera", QStringLiteral("synthetic:size=320x240&fps=10"), true, SourceProblem::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = tryUrl(c.url);
        ASSERT_TRUE(o.arrived);
        EXPECT_EQ(!o.picture.isNull(), c.picture);
        if (c.picture) {
            EXPECT_EQ(o.picture.size(), QSize(320, 240));
        }
        EXPECT_EQ(o.problem, c.problem);
        // The bound is the default 10 s deadline plus one second.
        EXPECT_LT(o.ms, 11000);
    }
}

TEST(SourceProbe, ASourceThatNeverAnswersEndsAtTheDeadline) {
    // Accepts the connection and says nothing.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // With a 1.5 s deadline, the 8 s bound below leaves room for the probe to wind down after
    // giving up.
    const Outcome o = tryUrl(QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(silent.serverPort()), 1500);
    ASSERT_TRUE(o.arrived);
    EXPECT_TRUE(o.picture.isNull());
    EXPECT_EQ(o.problem, SourceProblem::NoAnswer);
    EXPECT_LT(o.ms, 8000);
}

}  // namespace vc
