// A whole station on a real broker: a motion alarm's messages (motion on/off, the still,
// the JSON events), discovery, and commands: arm, disarm, record, snapshot, the remote
// command language, malformed and unauthorised ones.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "integration/integration.h"
#include "integration/mqtt_client.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_probe.h"
#include "support/station_fixture.h"
#include "support/webhook_receiver.h"

using vc::testing::MosquittoBroker;
using vc::testing::MqttProbe;
using vc::testing::quickCamera;
using vc::testing::StationFixture;
using vc::testing::waitUntil;

namespace {

QJsonObject json(const QByteArray &payload) { return QJsonDocument::fromJson(payload).object(); }

class StationMqttTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker.start());
        controller = std::make_unique<MqttProbe>("controller", "controller", "c1");
        ASSERT_TRUE(controller->connect(broker.plainPort));
        ASSERT_TRUE(controller->subscribe("#"));
        for (int n = 0; n < 2; ++n) f.writeProfile(n, vc::testing::liveProfile(n));
        const std::pair<const char *, QString> settings[] = {
            {"CB_mqtt", "True"}, {"E_mqtt_host", "127.0.0.1"}, {"E_mqtt_port", QString::number(broker.plainPort)},
            {"E_mqtt_user", "hall"}, {"E_mqtt_pass", "h4ll"}, {"E_mqtt_client", "hall_pc"},
            {"E_mqtt_prefix", "vigilcore/hall"}, {"CB_motion_capture", "True"}, {"E_motion_rec_length", "1"},
            {"CB_sen2", "True"}, {"E_sen2", "Back door"},
        };
        for (const auto &[key, value] : settings) f.settings().setValue(key, value);
        f.startCameras();
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(waitUntil([&] { return !f.cameras().slot(n).capture().frameImage().isNull(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return f.station->integration().mqtt().isConnected(); }));
        f.station->arming().motionLevel = [this](int n) { return levels[n]; };
    }

    QList<QByteArray> payloads(const char *topic) { return controller->payloads(QLatin1String(topic)); }
    // The events' kinds in arrival order.
    QStringList eventKinds() {
        QStringList out;
        for (const QByteArray &p : payloads("vigilcore/hall/events")) out << json(p).value("kind").toString();
        return out;
    }
    QJsonObject lastResult() {
        const auto results = payloads("vigilcore/hall/result");
        return results.isEmpty() ? QJsonObject() : json(results.last());
    }
    bool resultCount(int n) { return waitUntil([&] { return payloads("vigilcore/hall/result").size() == n; }); }

    MosquittoBroker broker{{{"hall", "h4ll", {"topic readwrite vigilcore/hall/#", "topic write homeassistant/#"}},
                            {"controller", "c1", {"topic readwrite #"}},
                            {"viewer", "v1", {"topic read vigilcore/#"}}}};
    std::unique_ptr<MqttProbe> controller;
    StationFixture f{{quickCamera(), quickCamera()}};
    std::map<int, int> levels;
};

}  // namespace

TEST_F(StationMqttTest, MotionAlarmGivesMotionOnStillJsonThenMotionOff) {
    vc::ArmingControl &arming = f.station->arming();
    arming.toggleArmed(1);
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/camera/1/armed").contains("ON"); }));
    levels[1] = 50;
    arming.pollMotion(1);
    levels[1] = 0;
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/camera/1/motion").contains("ON"); }));
    ASSERT_TRUE(waitUntil([&] { return !payloads("vigilcore/hall/camera/1/still").isEmpty(); }, 10000));
    const QByteArray jpeg = payloads("vigilcore/hall/camera/1/still").last();
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8") && jpeg.endsWith("\xff\xd9")) << "a whole JPEG";
    // The episode ends a second after the motion stopped.
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/camera/1/motion") == QList<QByteArray>{"ON", "OFF"}; }, 5000));
    const QStringList kinds = eventKinds();
    const qsizetype start = kinds.indexOf("motion_start");
    ASSERT_GE(start, 0) << kinds.join(',').toStdString();
    EXPECT_EQ(kinds.mid(start), (QStringList{"motion_start", "alarm_still", "motion_end"}));
    const QJsonObject still = json(payloads("vigilcore/hall/events")[int(start) + 1]);
    EXPECT_EQ(still.value("camera").toInt(), 1);
    EXPECT_EQ(still.value("title").toString(), "C1");
    EXPECT_TRUE(still.value("file").toString().endsWith(".jpg"));
    EXPECT_EQ(still.value("station").toString(), "hall_pc");
}

TEST_F(StationMqttTest, DiscoveryAnnouncesCamerasAndConnectedSensors) {
    const char *topics[] = {
        "homeassistant/binary_sensor/hall_pc/camera0_motion/config", "homeassistant/switch/hall_pc/camera0_armed/config",
        "homeassistant/switch/hall_pc/camera1_recording/config", "homeassistant/camera/hall_pc/camera1/config",
        "homeassistant/binary_sensor/hall_pc/sensor2/config"};
    for (const char *topic : topics)
        EXPECT_TRUE(waitUntil([&] { return !payloads(topic).isEmpty(); })) << topic;
    EXPECT_TRUE(payloads("homeassistant/binary_sensor/hall_pc/sensor0/config").isEmpty()) << "sensor 0 is unticked";
    EXPECT_TRUE(payloads("homeassistant/camera/hall_pc/camera5/config").isEmpty()) << "slot 5 has no camera";
    EXPECT_EQ(json(payloads("homeassistant/binary_sensor/hall_pc/sensor2/config").last()).value("name").toString(),
              "Back door");
    EXPECT_EQ(payloads("vigilcore/hall/status").last(), "online");
}

TEST_F(StationMqttTest, ArmDisarmRecordAndSnapshotCommands) {
    vc::CameraSlots &cams = f.cameras();
    controller->publish("vigilcore/hall/set/camera/0/armed", "ON");
    ASSERT_TRUE(waitUntil([&] { return cams.slot(0).armed(); }));
    ASSERT_TRUE(resultCount(1));
    EXPECT_TRUE(lastResult().value("ok").toBool());
    controller->publish("vigilcore/hall/set/camera/all/armed", "ON");
    ASSERT_TRUE(waitUntil([&] { return cams.slot(1).armed(); }));
    EXPECT_TRUE(cams.slot(0).armed()) << "arming an armed camera leaves it armed";
    controller->publish("vigilcore/hall/set/camera/0/armed", "OFF");
    ASSERT_TRUE(waitUntil([&] { return !cams.slot(0).armed(); }));
    EXPECT_TRUE(cams.slot(1).armed());
    controller->publish("vigilcore/hall/set/camera/1/recording", "ON");
    ASSERT_TRUE(waitUntil([&] { return cams.slot(1).recording(); }));
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/camera/1/recording").contains("ON"); }));
    controller->publish("vigilcore/hall/set/camera/1/recording", "OFF");
    ASSERT_TRUE(waitUntil([&] { return !cams.slot(1).recording(); }));
    controller->publish("vigilcore/hall/set/camera/0/snapshot", "");
    ASSERT_TRUE(waitUntil([&] { return !payloads("vigilcore/hall/camera/0/still").isEmpty(); }, 5000));
    EXPECT_TRUE(payloads("vigilcore/hall/camera/0/still").last().startsWith("\xff\xd8"));
    ASSERT_TRUE(resultCount(6));
    EXPECT_TRUE(lastResult().value("ok").toBool());
    controller->publish("vigilcore/hall/set/command", "SYSTEM_STATUS;");
    ASSERT_TRUE(resultCount(7));
    EXPECT_TRUE(lastResult().value("reply").toString().startsWith("CAMERA[000][001]")) << "camera 1 armed, not recording";
}

TEST_F(StationMqttTest, MalformedCommandsGetAnErrorReplyAndALogLine) {
    const std::pair<const char *, QByteArray> bad[] = {
        {"vigilcore/hall/set/camera/99/armed", "ON"},
        {"vigilcore/hall/set/camera/0/armed", "perhaps"},
        {"vigilcore/hall/set/nonsense", "x"},
        {"vigilcore/hall/set/command", QByteArray("\xff\xfe\x00;", 4)},
        {"vigilcore/hall/set/command", "NOTHING_KNOWN;"},
    };
    int n = 0;
    for (const auto &[topic, payload] : bad) {
        controller->publish(topic, payload);
        ASSERT_TRUE(resultCount(++n)) << topic;
        EXPECT_FALSE(lastResult().value("ok").toBool()) << topic;
        EXPECT_EQ(lastResult().value("topic").toString(), topic);
    }
    const QString refused = f.msg("log_mqtt_command_refused");
    EXPECT_EQ(std::count_if(f.lines.begin(), f.lines.end(), [&](const auto &l) { return l.text.startsWith(refused); }), 4)
        << "the four the parser refused; the fifth is the interpreter's own invalid command";
    EXPECT_FALSE(f.cameras().slot(0).armed());
    EXPECT_TRUE(f.station->integration().mqtt().isConnected()) << "still there";
}

TEST_F(StationMqttTest, UserWithoutWriteRightsCannotCommand) {
    MqttProbe viewer("viewer", "viewer", "v1");
    ASSERT_TRUE(viewer.connect(broker.plainPort));
    viewer.publish("vigilcore/hall/set/camera/0/armed", "ON");
    // The controller's command after it proves the station reads its commands in order.
    QTest::qWait(300);
    controller->publish("vigilcore/hall/set/camera/1/armed", "ON");
    ASSERT_TRUE(waitUntil([&] { return f.cameras().slot(1).armed(); }));
    ASSERT_TRUE(resultCount(1)) << "only the controller's command was answered";
    EXPECT_FALSE(f.cameras().slot(0).armed());
}

TEST_F(StationMqttTest, SavedSettingsReconnectOnlyWhenTheyChanged) {
    vc::Integration &integration = f.station->integration();
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/status") == QList<QByteArray>{"online"}; }));
    integration.applySettings();  // a save that changed nothing here
    QTest::qWait(500);
    EXPECT_EQ(payloads("vigilcore/hall/status"), QList<QByteArray>{"online"}) << "no offline/online blink";
    f.settings().setValue("E_mqtt_prefix", "vigilcore/hall/east");
    integration.applySettings();
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/east/status").contains("online"); }));
    EXPECT_EQ(payloads("vigilcore/hall/status"), (QList<QByteArray>{"online", "offline"}));
    controller->publish("vigilcore/hall/east/set/camera/0/armed", "ON");
    EXPECT_TRUE(waitUntil([&] { return f.cameras().slot(0).armed(); })) << "commands under the new prefix";
    f.settings().setValue("CB_mqtt", "False");
    integration.applySettings();
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/east/status").contains("offline"); }));
    EXPECT_FALSE(integration.mqtt().isConnected());
}

TEST_F(StationMqttTest, WebhooksReceiveTheSameSignedEvents) {
    const quint16 port = vc::testing::freeTcpPort();
    vc::testing::WebhookReceiver receiver(port, "hook-secret");
    ASSERT_TRUE(receiver.start());
    f.settings().setValue("E_webhook_urls", QStringLiteral("http://127.0.0.1:%1/station").arg(port));
    f.settings().setValue("E_webhook_pass", "hook-secret");
    f.station->integration().applySettings();
    f.station->arming().toggleArmed(0);
    ASSERT_TRUE(waitUntil([&] { return !receiver.requests().isEmpty(); }, 10000));
    const QJsonObject request = receiver.requests().first();
    EXPECT_TRUE(request.value("signature_ok").toBool());
    EXPECT_EQ(request.value("path").toString(), "/station");
    const QJsonObject event = json(request.value("body").toString().toUtf8());
    EXPECT_EQ(event.value("kind").toString(), "armed");
    EXPECT_EQ(event.value("camera").toInt(), 0);
    ASSERT_TRUE(waitUntil([&] { return payloads("vigilcore/hall/events").size() >= 1; }));
    EXPECT_EQ(json(payloads("vigilcore/hall/events").last()), event) << "the same JSON as on the events topic";
}

TEST_F(StationMqttTest, LossAndReturnOfTheBrokerAreLoggedOnce) {
    auto count = [&](const char *key) {
        const QString text = f.msg(key);
        return std::count_if(f.lines.begin(), f.lines.end(), [&](const auto &l) { return l.text.startsWith(text); });
    };
    EXPECT_EQ(count("log_mqtt_connected"), 1);
    broker.stop();
    ASSERT_TRUE(waitUntil([&] { return count("log_mqtt_lost") == 1; }));
    QTest::qWait(3500);  // attempts go on meanwhile
    EXPECT_EQ(count("log_mqtt_lost"), 1);
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitUntil([&] { return count("log_mqtt_connected") == 2; }, 15000));
    EXPECT_EQ(count("log_mqtt_lost"), 1);
    for (const auto &l : f.lines) EXPECT_FALSE(l.text.contains("h4ll")) << "the password is never logged";
}
