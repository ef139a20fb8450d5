// Home Assistant discovery: the topics and the keys each entity's config must hold.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "integration/discovery.h"

namespace {

// The fields, in order: the station id used in discovery topics, the device name, the software
// version, the state-topic prefix and the discovery prefix, as the checks below show.
const vc::DiscoveryStation kStation{"hall_pc", "Vigilcore hall_pc", "1.2.3", "vigilcore/hall", "homeassistant"};

// Payloads that are not a JSON object give an empty object, so the key checks fail instead of
// crashing.
QJsonObject body(const vc::MqttMessage &m) { return QJsonDocument::fromJson(m.payload).object(); }

}  // namespace

TEST(Discovery, CameraEntitiesTopicsAndRequiredKeys) {
    // Each row gives a config's exact topic, the keys it must hold and some values that must match
    // exactly.
    struct Row {
        const char *topic;
        QStringList keys;
        QMap<QString, QString> values;
    } rows[] = {
        {"homeassistant/binary_sensor/hall_pc/camera2_motion/config",
         {"name", "unique_id", "state_topic", "payload_on", "payload_off", "device_class", "availability_topic", "device"},
         {{"state_topic", "vigilcore/hall/camera/2/motion"}, {"device_class", "motion"}, {"payload_on", "ON"}}},
        {"homeassistant/switch/hall_pc/camera2_armed/config",
         {"name", "unique_id", "state_topic", "command_topic", "payload_on", "payload_off", "availability_topic", "device"},
         {{"state_topic", "vigilcore/hall/camera/2/armed"}, {"command_topic", "vigilcore/hall/set/camera/2/armed"}}},
        {"homeassistant/switch/hall_pc/camera2_recording/config",
         {"name", "unique_id", "state_topic", "command_topic", "payload_on", "payload_off", "availability_topic", "device"},
         {{"state_topic", "vigilcore/hall/camera/2/recording"},
          {"command_topic", "vigilcore/hall/set/camera/2/recording"}}},
        {"homeassistant/camera/hall_pc/camera2/config",
         {"name", "unique_id", "topic", "availability_topic", "device"},
         {{"topic", "vigilcore/hall/camera/2/still"}, {"name", "Gate"}}},
    };
    // Camera 2 named "Gate" must give four configs in this order: motion binary sensor, armed
    // switch, recording switch, then the camera still.
    const auto messages = vc::cameraDiscovery(kStation, 2, "Gate");
    // Checked as a fatal assertion because the loop indexes messages by row.
    ASSERT_EQ(messages.size(), std::size(rows));
    QSet<QString> uniqueIds;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].topic);
        EXPECT_EQ(messages[int(i)].topic, rows[i].topic);
        EXPECT_TRUE(messages[int(i)].retain) << "Home Assistant finds configs after its own restart";
        const QJsonObject o = body(messages[int(i)]);
        for (const QString &key : rows[i].keys) EXPECT_TRUE(o.contains(key)) << key.toStdString();
        for (auto it = rows[i].values.cbegin(); it != rows[i].values.cend(); ++it)
            EXPECT_EQ(o.value(it.key()).toString(), it.value()) << it.key().toStdString();
        // Every entity points at the station's single status topic under its state prefix.
        EXPECT_EQ(o.value("availability_topic").toString(), "vigilcore/hall/status");
        uniqueIds.insert(o.value("unique_id").toString());
        const QJsonObject device = o.value("device").toObject();
        EXPECT_EQ(device.value("sw_version").toString(), "1.2.3");
        EXPECT_EQ(device.value("name").toString(), "Vigilcore hall_pc");
        EXPECT_FALSE(device.value("identifiers").toArray().isEmpty());
    }
    // A set of four ids means no two entities share a unique id.
    EXPECT_EQ(uniqueIds.size(), int(std::size(rows))) << "every entity has its own unique id";
}

TEST(Discovery, SensorIsABinarySensorOfTheSameDevice) {
    const auto messages = vc::sensorDiscovery(kStation, 5, "Back door");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].topic, "homeassistant/binary_sensor/hall_pc/sensor5/config");
    const QJsonObject o = body(messages[0]);
    EXPECT_EQ(o.value("state_topic").toString(), "vigilcore/hall/sensor/5/state");
    EXPECT_EQ(o.value("name").toString(), "Back door");
    // The identifiers are compared with those of a different camera number and name. They must
    // therefore depend on the station alone, so Home Assistant groups sensors and cameras under
    // one device.
    EXPECT_EQ(o.value("device").toObject().value("identifiers"),
              body(vc::cameraDiscovery(kStation, 0, "x")[0]).value("device").toObject().value("identifiers"));
}
