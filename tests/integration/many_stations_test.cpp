// Three headless stations on one broker, each with its own user, client id and prefix: a
// command reaches only the station it is addressed to, every station's messages come under
// its own prefix, and a station's user cannot command another station.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "settings/system_settings.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_probe.h"
#include "support/station_fixture.h"

using vc::testing::MosquittoBroker;
using vc::testing::MqttProbe;
using vc::testing::waitUntil;

namespace {

constexpr int kStations = 3;

// For example, station 1 uses the prefix "vigilcore/s1".
QString prefix(int i) { return QStringLiteral("vigilcore/s%1").arg(i); }

// Station user sN may read and write only under its own prefix and write discovery configs under
// homeassistant/+/stN/#. The controller may read and write every topic.
QList<vc::testing::BrokerUser> users() {
    QList<vc::testing::BrokerUser> out;
    for (int i = 0; i < kStations; ++i)
        out.append({QStringLiteral("s%1").arg(i), QStringLiteral("pw%1").arg(i),
                    {"topic readwrite " + prefix(i) + "/#", QStringLiteral("topic write homeassistant/+/st%1/#").arg(i)}});
    out.append({"controller", "c1", {"topic readwrite #"}});
    return out;
}

// Runs one headless station process in its own temporary home, with one synthetic camera and MQTT
// settings for its index.
class HeadlessStation {
public:
    // waitForStarted only confirms that the process launched; the test itself waits for the
    // station's "online" status.
    bool start(int i, quint16 brokerPort) {
        QDir().mkpath(home.filePath("Profile"));
        QFile sources(home.filePath("Profile/sources.lst"));
        if (!sources.open(QIODevice::WriteOnly)) return false;
        sources.write("Test camera 0=synthetic:size=320x240&fps=10&jpeg=1\r\n");
        sources.close();
        QFile profile(home.filePath("Profile/cam0.prf"));
        if (!profile.open(QIODevice::WriteOnly)) return false;
        profile.write(vc::testing::liveProfile(0).toUtf8());
        profile.close();
        vc::SystemSettings settings;
        // Each arg() fills every copy of the lowest placeholder left. For i = 1 this gives user
        // s1, password pw1, client st1 and prefix vigilcore/s1.
        settings.list().setText(QStringLiteral("CB_mqtt=True\r\nE_mqtt_host=127.0.0.1\r\nE_mqtt_port=%1\r\n"
                                               "E_mqtt_user=s%2\r\nE_mqtt_pass=pw%2\r\nE_mqtt_client=st%2\r\n"
                                               "E_mqtt_prefix=%3\r\n")
                                    .arg(brokerPort)
                                    .arg(i)
                                    .arg(prefix(i)));
        // The station reads its MQTT settings from this file at start, so a failed save makes
        // start() fail.
        if (!settings.saveFile(home.filePath("Profile/system.dat"))) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables point at the temporary folder, so the station's profile and recordings
        // stay inside it.
        env.insert("VIGILCORE_HOME", home.path());
        env.insert("VIGILCORE_VOLUMES", home.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VIGILCORE_HEADLESS_BINARY), {});
        return process.waitForStarted();
    }
    // SIGTERM gives the station a chance to close cleanly and say offline. It is force-killed if
    // it has not exited within 10 s.
    ~HeadlessStation() {
        if (process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) process.kill();
    }
    QTemporaryDir home;
    QProcess process;
};

}  // namespace

TEST(ManyStations, EachCommandReachesOnlyItsStation) {
    MosquittoBroker broker(users());
    ASSERT_TRUE(broker.start());
    MqttProbe controller("controller", "controller", "c1");
    ASSERT_TRUE(controller.connect(broker.plainPort));
    // The controller sees every station's messages, which lets the test check that nothing leaks
    // into another prefix.
    ASSERT_TRUE(controller.subscribe("vigilcore/#"));
    HeadlessStation stations[kStations];
    for (int i = 0; i < kStations; ++i) ASSERT_TRUE(stations[i].start(i, broker.plainPort));
    // Each station is up, with its camera announced (its armed state, retained OFF).
    for (int i = 0; i < kStations; ++i) {
        const QString armed = prefix(i) + "/camera/0/armed";
        // Startup and the first connection can be slow with three processes, hence the 20 s limit.
        ASSERT_TRUE(waitUntil([&] { return controller.payloads(prefix(i) + "/status").contains("online"); }, 20000))
            << i << broker.log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return controller.payloads(armed).contains("OFF"); }, 20000)) << i;
    }
    // A station's user writing under another station's prefix: the broker drops it.
    {
        // The intruder logs in as station 0 but writes to station 1. The broker's ACL drops this
        // without an error, so the test waits a second and then checks that nothing changed.
        MqttProbe intruder("intruder", "s0", "pw0");
        ASSERT_TRUE(intruder.connect(broker.plainPort));
        intruder.publish(prefix(1) + "/set/camera/0/armed", "ON");
        QTest::qWait(1000);
        EXPECT_FALSE(controller.payloads(prefix(1) + "/camera/0/armed").contains("ON"));
        EXPECT_TRUE(controller.payloads(prefix(1) + "/result").isEmpty());
    }
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        // Clearing first keeps earlier stations' messages out of the checks below.
        controller.clear();
        controller.publish(prefix(i) + "/set/camera/0/armed", "ON");
        ASSERT_TRUE(waitUntil([&] { return !controller.payloads(prefix(i) + "/result").isEmpty(); }, 10000));
        EXPECT_TRUE(QJsonDocument::fromJson(controller.payloads(prefix(i) + "/result").first()).object().value("ok").toBool());
        ASSERT_TRUE(waitUntil([&] { return controller.payloads(prefix(i) + "/camera/0/armed").contains("ON"); }));
        // The short wait gives any stray message from another station time to arrive before the
        // topics are checked.
        QTest::qWait(300);
        for (const vc::testing::ProbeMessage &m : controller.messages())
            EXPECT_TRUE(m.topic.startsWith(prefix(i) + "/")) << "station " << i << "'s command moved " << m.topic.toStdString();
        // Its events carry its own name.
        for (const QByteArray &e : controller.payloads(prefix(i) + "/events"))
            EXPECT_EQ(QJsonDocument::fromJson(e).object().value("station").toString(), QStringLiteral("st%1").arg(i));
    }
    // A station that vanishes without a word: the broker says offline for it (its last will).
    ::kill(pid_t(stations[2].process.processId()), SIGKILL);
    ASSERT_TRUE(stations[2].process.waitForFinished(5000));
    EXPECT_TRUE(waitUntil([&] { return controller.payloads(prefix(2) + "/status").contains("offline"); }, 5000));
    // SIGKILL leaves the station no chance to publish offline, so this offline can only be the
    // broker sending its last will.
    EXPECT_FALSE(controller.payloads(prefix(1) + "/status").contains("offline")) << "the others stay online";
}
