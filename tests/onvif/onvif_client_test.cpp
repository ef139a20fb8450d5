// The ONVIF client against the simulated camera of tests/support/onvif_simulator.py:
// discovery over multicast on the loopback, the login digest, the streams read, and each
// failure in words.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "net/onvif_discovery.h"
#include "net/onvif_stream_query.h"
#include "settings/interface_texts.h"
#include "support/onvif_simulator.h"

using namespace vc;
using vc::testing::OnvifSimulator;
using vc::testing::waitUntil;

namespace {

// Uses the built-in English texts, so onvifFailureText yields readable sentences to search in.
InterfaceTexts englishTexts() {
    InterfaceTexts texts;
    texts.values = InterfaceTexts::builtInEnglish();
    return texts;
}

// failure keeps its Refused default and carries meaning only when ended is true and ok is false.
struct QueryOutcome {
    bool ended = false;
    bool ok = false;
    OnvifStreams streams;
    OnvifFailure failure = OnvifFailure::Refused;
    QString detail;
};

// The query lives only inside this function; both slots capture outcome by reference and set
// ended.
QueryOutcome readStreams(const QString &url, const QString &user, const QString &password, int timeoutMs = 5000) {
    OnvifStreamQuery query;
    query.setRequestTimeout(timeoutMs);
    QueryOutcome outcome;
    QObject::connect(&query, &OnvifStreamQuery::finished, [&](const OnvifStreams &s) {
        outcome.ended = outcome.ok = true;
        outcome.streams = s;
    });
    QObject::connect(&query, &OnvifStreamQuery::failed, [&](OnvifFailure f, const QString &d) {
        outcome.ended = true;
        outcome.failure = f;
        outcome.detail = d;
    });
    query.start(url, user, password);
    // The wait allows eight request timeouts plus 5 s, so 5000 ms gives 45000 ms; its result is
    // ignored, so a query that never signals returns with ended false.
    waitUntil([&] { return outcome.ended; }, timeoutMs * 8 + 5000);
    return outcome;
}

struct DiscoveryRun {
    bool ended = false;
    QList<DiscoveredCamera> cameras;
    int foundSignals = 0;
    qint64 elapsedMs = 0;
};

// Runs one discovery. ended tells whether finished came within the deadline plus 5 s, foundSignals
// counts the found signals, and cameras is the list that finished carried.
DiscoveryRun discover(const DiscoveryOptions &options) {
    OnvifDiscovery discovery;
    QSignalSpy found(&discovery, &OnvifDiscovery::found);
    QSignalSpy finished(&discovery, &OnvifDiscovery::finished);
    QElapsedTimer clock;
    clock.start();
    discovery.start(options);
    EXPECT_TRUE(discovery.isRunning());
    DiscoveryRun run;
    run.ended = waitUntil([&] { return finished.count() == 1; }, options.deadlineMs + 5000);
    run.elapsedMs = clock.elapsed();
    run.foundSignals = int(found.count());
    if (run.ended) run.cameras = finished.first().first().value<QList<DiscoveredCamera>>();
    EXPECT_FALSE(discovery.isRunning());
    return run;
}

// Skips rather than fails where the simulator cannot start; GTEST_SKIP returns from the test body,
// so inside the loop below a failed start ends the whole test.
#define START_SIMULATOR(sim) \
    if (!(sim).start()) GTEST_SKIP() << "the ONVIF simulator cannot run here: " << (sim).why().toStdString()

}  // namespace

TEST(OnvifClient, DiscoveryFindsTheSimulatedCameraWithMakerAndModel) {
    OnvifSimulator::Options options;
    options.maker = QStringLiteral("Acme Optics");
    options.model = QStringLiteral("X-200 Dome");
    OnvifSimulator camera(options);
    START_SIMULATOR(camera);

    DiscoveryOptions probe;
    probe.port = camera.discoveryPort();  // the multicast group, on a port of this test's own
    probe.deadlineMs = 3000;
    const DiscoveryRun run = discover(probe);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.cameras.size(), 1) << "the probe is repeated, the camera listed once";
    // Repeated probes still give one found signal for the one camera.
    EXPECT_EQ(run.foundSignals, 1);
    EXPECT_EQ(run.cameras[0].address(), camera.deviceServiceUrl());
    EXPECT_EQ(run.cameras[0].maker, QStringLiteral("Acme Optics"));
    EXPECT_EQ(run.cameras[0].model, QStringLiteral("X-200 Dome"));
}

TEST(OnvifClient, DiscoveryAlsoProbesAddressesGivenStraight) {
    OnvifSimulator camera;
    START_SIMULATOR(camera);
    DiscoveryOptions probe;
    probe.port = camera.discoveryPort();
    probe.group = QHostAddress(QStringLiteral("239.255.255.251"));  // a group the camera never joined
    probe.deadlineMs = 1500;
    // Only this unicast probe to the loopback can reach the camera.
    probe.unicastTargets = {QHostAddress::LocalHost};
    const DiscoveryRun run = discover(probe);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.cameras.size(), 1);
    EXPECT_EQ(run.cameras[0].address(), camera.deviceServiceUrl());
}

TEST(OnvifClient, DiscoveryWithoutAnyCameraEndsAtItsDeadlineEmpty) {
    DiscoveryOptions probe;
    // No simulator uses this port, so neither the multicast nor the unicast probe gets an answer.
    probe.port = vc::testing::freeTcpPort();
    probe.deadlineMs = 1500;
    probe.unicastTargets = {QHostAddress::LocalHost};
    const DiscoveryRun run = discover(probe);
    ASSERT_TRUE(run.ended);
    EXPECT_GE(run.elapsedMs, 1400);  // it waited for late answers, then gave up
    EXPECT_TRUE(run.cameras.isEmpty());
}

TEST(OnvifClient, TheRightPasswordGivesTheMainAndSubStream) {
    OnvifSimulator::Options options;
    options.user = QStringLiteral("operator");
    // The password holds ':' and '@' and must still log in.
    options.password = QStringLiteral("s3cr:t@pw");
    OnvifSimulator camera(options);
    START_SIMULATOR(camera);

    const QueryOutcome outcome = readStreams(camera.deviceServiceUrl(), options.user, options.password);
    ASSERT_TRUE(outcome.ended);
    ASSERT_TRUE(outcome.ok) << outcome.detail.toStdString();
    const QString base = QStringLiteral("rtsp://127.0.0.1:%1/").arg(camera.rtspPort());
    EXPECT_EQ(outcome.streams.mainUri, base + QStringLiteral("main"));
    EXPECT_EQ(outcome.streams.subUri, base + QStringLiteral("sub"));
    // The larger profile becomes main and the smaller one sub.
    EXPECT_EQ(outcome.streams.mainSize, QSize(1920, 1080));
    EXPECT_EQ(outcome.streams.subSize, QSize(640, 360));
    EXPECT_EQ(outcome.streams.mainEncoding, QStringLiteral("H264"));
    EXPECT_EQ(outcome.streams.maker, options.maker);
    EXPECT_EQ(outcome.streams.model, options.model);
}

TEST(OnvifClient, ADeviceClockHoursOffStillAcceptsTheLogin) {
    OnvifSimulator::Options options;
    options.clockOffsetSeconds = -3 * 3600;  // the token must be dated in the device's time
    OnvifSimulator camera(options);
    START_SIMULATOR(camera);
    const QueryOutcome outcome = readStreams(camera.deviceServiceUrl(), options.user, options.password);
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.ok) << outcome.detail.toStdString();
}

TEST(OnvifClient, EachFailureIsToldInPlainWords) {
    const InterfaceTexts texts = englishTexts();
    struct Case {
        const char *behave;
        const char *password;
        OnvifFailure failure;
        const char *words;  // part of the sentence the operator reads
    } cases[] = {
        {"normal", "wrong", OnvifFailure::WrongPassword, "refused the user name or password"},
        {"no-media", "secret", OnvifFailure::NoMediaService, "offers no media service"},
        {"no-profiles", "secret", OnvifFailure::NoProfile, "offers no video profile"},
        {"garbage", "secret", OnvifFailure::Garbage, "not an ONVIF reply"},
        {"silent", "secret", OnvifFailure::NoAnswer, "did not answer"},
    };
    for (const Case &c : cases) {
        OnvifSimulator::Options options;
        options.behave = QLatin1String(c.behave);
        // Each behaviour gets its own simulator; the short 1500 ms timeout lets the silent case
        // end as NoAnswer quickly.
        OnvifSimulator camera(options);
        START_SIMULATOR(camera);
        const QueryOutcome outcome =
            readStreams(camera.deviceServiceUrl(), options.user, QLatin1String(c.password), 1500);
        ASSERT_TRUE(outcome.ended) << c.behave;
        ASSERT_FALSE(outcome.ok) << c.behave;
        EXPECT_EQ(outcome.failure, c.failure) << c.behave;
        const QString sentence = onvifFailureText(texts, outcome.failure, camera.deviceServiceUrl(), outcome.detail);
        // The sentence must hold the case's words and the device URL, with no %1 or %2 left
        // unfilled.
        EXPECT_TRUE(sentence.contains(QLatin1String(c.words))) << c.behave << ": " << sentence.toStdString();
        EXPECT_TRUE(sentence.contains(camera.deviceServiceUrl())) << c.behave;
        EXPECT_FALSE(sentence.contains(QLatin1String("%1")) || sentence.contains(QLatin1String("%2"))) << c.behave;
    }
}

TEST(OnvifClient, NothingListeningIsNoAnswer) {
    // A free port with no listener; the refused connection is still reported as NoAnswer.
    const QString url = QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(vc::testing::freeTcpPort());
    const QueryOutcome outcome = readStreams(url, QStringLiteral("admin"), QStringLiteral("secret"), 1500);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.failure, OnvifFailure::NoAnswer);
}
