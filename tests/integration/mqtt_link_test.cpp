// The MQTT link against a real Mosquitto: plain and TLS connections, a refused login, the
// status and its last will, and events kept in order while the broker is away.
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "integration/event_topics.h"
#include "integration/mqtt_client.h"
#include "platform/main_thread_watchdog.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_probe.h"
#include "support/wait.h"

using vc::MqttClient;
using vc::MqttLink;
using vc::testing::MosquittoBroker;
using vc::testing::MqttProbe;
using vc::testing::waitUntil;

namespace {

// Each test starts a fresh broker with two users: the station may read and write under
// vigilcore/test, while the observer may only read vigilcore/#.
class MqttLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.start()) << broker.log().toStdString(); }

    vc::MqttSettings settings(quint16 port) const {
        vc::MqttSettings s;
        s.enabled = true;
        s.host = "127.0.0.1";
        s.port = port;
        s.user = "station";
        s.password = "s3cret";
        s.clientId = "test-station";
        s.prefix = "vigilcore/test";
        s.keepalive = 10;
        return s;
    }
    void watch(MqttClient &client) {
        // Every note is kept with its detail text, so tests can count each kind and search the
        // details.
        QObject::connect(&client, &MqttClient::note, [this](MqttLink::Note note, const QString &detail) {
            notes.append({note, detail});
        });
    }
    int count(MqttLink::Note kind) const {
        return int(std::count_if(notes.begin(), notes.end(), [kind](const auto &n) { return n.first == kind; }));
    }
    std::unique_ptr<MqttProbe> probe(bool persistentSession = false) {
        // With persistentSession the probe asks for a persistent session; the tests that stop the
        // broker use it to keep listening across the outage.
        auto p = std::make_unique<MqttProbe>("probe", "observer", "look", persistentSession);
        EXPECT_TRUE(p->connect(broker.plainPort));
        EXPECT_TRUE(p->subscribe("vigilcore/#"));
        return p;
    }

    MosquittoBroker broker{{{"station", "s3cret", {"topic readwrite vigilcore/test/#"}},
                            {"observer", "look", {"topic read vigilcore/#"}}}};
    QList<QPair<MqttLink::Note, QString>> notes;
};

}  // namespace

TEST_F(MqttLinkTest, PlainConnectionSaysOnlineAndDeliversInOrder) {
    auto p = probe();
    MqttClient client;
    watch(client);
    client.open(settings(broker.plainPort));
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }));
    // Fifty QoS 1 events published back to back must reach the probe in the order sent.
    for (int i = 0; i < 50; ++i) client.publish({"vigilcore/test/events", QByteArray::number(i), false, 1});
    ASSERT_TRUE(waitUntil([&] { return p->payloads("vigilcore/test/events").size() == 50; }));
    QList<QByteArray> expected;
    for (int i = 0; i < 50; ++i) expected << QByteArray::number(i);
    EXPECT_EQ(p->payloads("vigilcore/test/events"), expected);
    // Exactly one "online" arrives, published by the client on connect.
    EXPECT_EQ(p->payloads("vigilcore/test/status"), QList<QByteArray>{"online"});
    EXPECT_EQ(count(MqttLink::Note::isConnected), 1);
    client.close();
    ASSERT_TRUE(waitUntil([&] { return p->payloads("vigilcore/test/status").size() == 2; })) << broker.log().toStdString();
    EXPECT_EQ(p->payloads("vigilcore/test/status").last(), "offline") << "a clean close says offline itself";
    QTest::qWait(500);
    // Half a second later there are still two status messages, so no will followed the clean
    // close.
    EXPECT_EQ(p->payloads("vigilcore/test/status").size(), 2) << "and the broker sends no will after a clean close";
}

TEST_F(MqttLinkTest, TlsWithTheTestCaConnects) {
    auto p = probe();
    MqttClient client;
    auto s = settings(broker.tlsPort);
    s.tls = true;
    s.caFile = broker.caFile;
    client.open(s);
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }, 10000)) << broker.log().toStdString();
    client.publish({"vigilcore/test/events", "over tls", false, 1});
    ASSERT_TRUE(waitUntil([&] { return p->payloads("vigilcore/test/events") == QList<QByteArray>{"over tls"}; }));
}

// Without the CA file the certificate cannot be checked. The loss is noted once, and 1.5 s later
// the client has still not connected.
TEST_F(MqttLinkTest, TlsWithoutTrustingTheCertificateNeverConnects) {
    MqttClient client;
    watch(client);
    auto s = settings(broker.tlsPort);
    s.tls = true;  // the system store does not know the test's certificate
    client.open(s);
    ASSERT_TRUE(waitUntil([&] { return count(MqttLink::Note::Lost) == 1; }, 10000));
    QTest::qWait(1500);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(MqttLinkTest, WrongPasswordIsRefusedAndSaidOnce) {
    MqttClient client;
    watch(client);
    auto s = settings(broker.plainPort);
    s.password = "wrong";
    client.open(s);
    // Back-off retries continue, but the refusal is noted only once and is not counted as a loss.
    ASSERT_TRUE(waitUntil([&] { return count(MqttLink::Note::Refused) == 1; }));
    QTest::qWait(3500);  // two more attempts with the back-off
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(count(MqttLink::Note::Refused), 1) << "said once per outage";
    EXPECT_EQ(count(MqttLink::Note::Lost), 0);
    for (const auto &n : notes) EXPECT_FALSE(n.second.contains("wrong")) << "the password is never logged";
}

TEST_F(MqttLinkTest, EventsDuringTenSecondsWithoutBrokerArriveInOrderAfterItsReturn) {
    MqttClient client;
    watch(client);
    client.open(settings(broker.plainPort));
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }));
    // Someone keeps listening across the outage: a persistent session of its own.
    auto p = probe(true);
    int sent = 0;
    // Message 0 goes out while the broker is up, so it may arrive before the stop or be resent
    // after it.
    client.publish({"vigilcore/test/events", QByteArray::number(sent++), false, 1});
    broker.stop();
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }, 5000));
    // Ten seconds of alarms while the broker is away; the main thread stays free.
    vc::MainThreadWatchdog watchdog{100};
    QElapsedTimer outage;
    outage.start();
    while (outage.elapsed() < 10000) {
        // One event every 100 ms for 10 s, roughly a hundred in all, must queue up while the
        // broker is down.
        client.publish({"vigilcore/test/events", QByteArray::number(sent++), false, 1});
        QTest::qWait(100);
    }
    EXPECT_EQ(count(MqttLink::Note::Lost), 1) << "loss said once, not at every attempt";
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }, 15000)) << "back-off is capped at 10 s";
    // Messages 1 to sent-1 must all arrive; message 0 is optional, so sent-1 is the least that can
    // be waited for.
    ASSERT_TRUE(waitUntil([&] { return p->payloads("vigilcore/test/events").size() >= sent - 1; }, 10000));
    QList<QByteArray> got = p->payloads("vigilcore/test/events");
    // QoS 1 allows the message in flight at the loss to come twice; nothing else.
    got.erase(std::unique(got.begin(), got.end()), got.end());
    QList<QByteArray> expected;
    for (int i = 1; i < sent; ++i) expected << QByteArray::number(i);
    if (!got.isEmpty() && got.first() == "0") got.removeFirst();
    EXPECT_EQ(got, expected);
    // The first connection and the return each give one isConnected note, two in all.
    EXPECT_EQ(count(MqttLink::Note::isConnected), 2) << "the return is said once";
    // The test's own waits sleep a few ms at a time; anything more would be the link's.
    EXPECT_LT(watchdog.longestWaitMs(), 50) << "the main thread never waited for the broker: "
                                            << watchdog.longestWait().what.toStdString();
}

TEST_F(MqttLinkTest, FullQueueDropsTheOldestAndSaysSoOnce) {
    auto p = probe(true);
    broker.stop();
    MqttClient client;
    watch(client);
    // With room for 5 and 12 messages published before any connection, the oldest 7 (0 to 6) are
    // dropped and 7 to 11 are kept.
    client.setQueueLimit(5);
    client.open(settings(broker.plainPort));
    for (int i = 0; i < 12; ++i) client.publish({"vigilcore/test/events", QByteArray::number(i), false, 1});
    ASSERT_TRUE(waitUntil([&] { return count(MqttLink::Note::Dropped) == 1; }));
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitUntil([&] { return p->payloads("vigilcore/test/events").size() == 5; }, 15000));
    EXPECT_EQ(p->payloads("vigilcore/test/events"), (QList<QByteArray>{"7", "8", "9", "10", "11"}));
    EXPECT_EQ(count(MqttLink::Note::Dropped), 1);
}

TEST_F(MqttLinkTest, AMessageNoBrokerTakesIsDroppedAndTheRestGoOn) {
    auto p = probe();
    MqttClient client;
    watch(client);
    client.open(settings(broker.plainPort));
    ASSERT_TRUE(waitUntil([&] { return client.isConnected(); }));
    client.publish({"vigilcore/test/events", "before", false, 1});
    // A topic holding "#" cannot be published, so this message is dropped with one Unpublishable
    // note while "after" is still sent.
    client.publish({"vigilcore/test/#", "wildcard", false, 1});
    client.publish({"vigilcore/test/events", "after", false, 1});
    ASSERT_TRUE(waitUntil([&] { return p->payloads("vigilcore/test/events").size() == 2; }));
    EXPECT_EQ(p->payloads("vigilcore/test/events"), (QList<QByteArray>{"before", "after"}));
    EXPECT_EQ(count(MqttLink::Note::Unpublishable), 1);
}
