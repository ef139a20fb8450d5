// The topics, payloads and retain flags of every event kind, and the JSON event.
#include <QJsonDocument>
#include <QTimeZone>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "integration/event_topics.h"

using vc::IntegrationEvent;
using K = IntegrationEvent::Kind;

namespace {

// Builds a camera event at a fixed time, including milliseconds, with a one-hour (3600 s) UTC
// offset and the title "Door". The file is empty unless given.
IntegrationEvent cameraEvent(K kind, int n, const QString &file = {}) {
    IntegrationEvent e;
    e.kind = kind;
    e.when = QDateTime(QDate(2026, 5, 4), QTime(13, 2, 3, 45), QTimeZone(3600));
    e.camera = n;
    e.title = "Door";
    e.file = file;
    return e;
}

}  // namespace

// Sensor and storage events are built in lambdas so their camera stays at the default. The JSON
// check at the end requires that default to be negative.
TEST(EventTopics, EachKindGivesItsStateTopicThenTheJsonEvent) {
    struct Case {
        IntegrationEvent event;
        const char *stateTopic;  // empty: no state message
        const char *payload;
        bool retained;
    } cases[] = {
        {cameraEvent(K::MotionStart, 3), "p/camera/3/motion", "ON", true},
        {cameraEvent(K::MotionEnd, 3), "p/camera/3/motion", "OFF", true},
        {cameraEvent(K::Armed, 0), "p/camera/0/armed", "ON", true},
        {cameraEvent(K::Disarmed, 15), "p/camera/15/armed", "OFF", true},
        {cameraEvent(K::RecordingStart, 2), "p/camera/2/recording", "ON", true},
        {cameraEvent(K::RecordingStop, 2), "p/camera/2/recording", "OFF", true},
        {cameraEvent(K::SignalLost, 4), "p/camera/4/signal", "lost", true},
        {cameraEvent(K::SignalBack, 4), "p/camera/4/signal", "ok", true},
        {cameraEvent(K::AlarmStill, 4, "/x/frame/a.jpg"), "", "", false},
        {[] { IntegrationEvent e; e.kind = K::SensorTriggered; e.sensor = 6; return e; }(), "p/sensor/6/state", "ON", true},
        {[] { IntegrationEvent e; e.kind = K::SensorNormal; e.sensor = 6; return e; }(), "p/sensor/6/state", "OFF", true},
        {[] { IntegrationEvent e; e.kind = K::StorageLow; return e; }(), "p/storage/low", "ON", false},
    };
    // StorageLow is the one state message here that is not retained, and AlarmStill is the one
    // with no state message.
    for (const Case &c : cases) {
        SCOPED_TRACE(vc::kindName(c.event.kind).toStdString());
        const auto messages = vc::eventMessages(c.event, "p", "st1");
        // An empty stateTopic means the event yields only the JSON event.
        const bool hasState = *c.stateTopic != 0;
        // When a state message exists it comes first and the JSON event last, for two messages in
        // all.
        ASSERT_EQ(messages.size(), hasState ? 2 : 1);
        if (hasState) {
            EXPECT_EQ(messages[0].topic, c.stateTopic);
            EXPECT_EQ(messages[0].payload, c.payload);
            EXPECT_EQ(messages[0].retain, c.retained);
            EXPECT_EQ(messages[0].qos, 1);
        }
        EXPECT_EQ(messages.last().topic, "p/events");
        EXPECT_FALSE(messages.last().retain) << "events are not states";
        const QJsonObject json = QJsonDocument::fromJson(messages.last().payload).object();
        EXPECT_EQ(json.value("kind").toString(), vc::kindName(c.event.kind));
        EXPECT_EQ(json.value("station").toString(), "st1");
        // The camera and sensor keys appear only when the number is zero or more, so camera 0 must
        // still carry "camera".
        EXPECT_EQ(json.contains("camera"), c.event.camera >= 0);
        EXPECT_EQ(json.contains("sensor"), c.event.sensor >= 0);
    }
}

TEST(EventTopics, JsonCarriesTimeWithOffsetNumberTitleAndFile) {
    const QJsonObject o =
        QJsonDocument::fromJson(vc::eventJson(cameraEvent(K::AlarmStill, 7, "/log/frame/V7_x.jpg"), "st")).object();
    // The milliseconds print as ".045" and the offset comes from QTimeZone(3600) as "+01:00".
    EXPECT_EQ(o.value("time").toString(), "2026-05-04T13:02:03.045+01:00");
    EXPECT_EQ(o.value("camera").toInt(), 7);
    EXPECT_EQ(o.value("title").toString(), "Door");
    // "file" holds only the file name, while "path" keeps the full path.
    EXPECT_EQ(o.value("file").toString(), "V7_x.jpg");
    EXPECT_EQ(o.value("path").toString(), "/log/frame/V7_x.jpg");
}

TEST(EventTopics, StillIsRetainedOnItsOwnTopic) {
    // The payload holds 0xff bytes to show that binary data passes through unchanged and is not
    // treated as text.
    const vc::MqttMessage m = vc::stillMessage("a/b", 9, QByteArray("\xff\xd8jpeg\xff\xd9"));
    EXPECT_EQ(m.topic, "a/b/camera/9/still");
    EXPECT_TRUE(m.retain);
    EXPECT_EQ(m.payload, QByteArray("\xff\xd8jpeg\xff\xd9"));
}
