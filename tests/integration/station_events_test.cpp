// The adapter from the station's events to IntegrationEvents: each kind of event from the
// station's own parts (cameras, arming, the alarm pipeline's motion episodes and sensor
// trips on the simulated port, the storage manager's full-volume line), with its camera or
// sensor and title.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "alarm/alarm_actions.h"
#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "integration/station_events.h"
#include "sensors/sensor_fixture.h"

using K = vc::IntegrationEvent::Kind;
using vc::testing::quickCamera;
using vc::testing::waitUntil;

namespace {

class StationEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.set("CB_motion_capture", "True");
        s.set("E_motion_rec_length", "1");
        s.start(true);
        s.set("CB_input_parallel", "True");
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(waitUntil([&] { return !cams().slot(n).capture().frameImage().isNull(); }, 10000));
        vc::Station &st = *s.f.station;
        adapter = std::make_unique<vc::StationEvents>(vc::StationEvents::Sources{
            st.cameras(), st.alarmActions().observers(), st.sensors(), st.log(), st.texts(), st.settings()});
        QObject::connect(adapter.get(), &vc::StationEvents::happened, [this](const vc::IntegrationEvent &e) { events.append(e); });
        st.arming().motionLevel = [this](int n) { return levels[n]; };
    }
    vc::CameraSlots &cams() { return s.f.cameras(); }
    QList<K> kinds() const {
        QList<K> out;
        for (const auto &e : events) out << e.kind;
        return out;
    }

    vc::testing::SensorStation s{{quickCamera(), quickCamera()}};
    std::unique_ptr<vc::StationEvents> adapter;
    QList<vc::IntegrationEvent> events;
    std::map<int, int> levels;
};

}  // namespace

TEST_F(StationEventsTest, CameraStatesAndSignal) {
    vc::ArmingControl &arming = s.f.station->arming();
    arming.toggleArmed(1);
    emit cams().slot(1).capture().signalLost();
    emit cams().slot(1).capture().signalRestored();
    arming.toggleArmed(1);
    EXPECT_EQ(kinds(), (QList<K>{K::Armed, K::SignalLost, K::SignalBack, K::Disarmed}));
    for (const auto &e : events) {
        EXPECT_EQ(e.camera, 1);
        EXPECT_EQ(e.sensor, -1);
        EXPECT_EQ(e.title, vc::cameraName(cams().slot(1), s.f.station->texts()));
        EXPECT_TRUE(e.when.isValid());
    }
}

TEST_F(StationEventsTest, MotionEpisodeWithItsStillEndsWhenDisarmed) {
    vc::ArmingControl &arming = s.f.station->arming();
    arming.toggleArmed(0);
    events.clear();
    levels[0] = 50;
    arming.pollMotion(0);
    arming.pollMotion(0);  // motion goes on: the same episode
    // The still follows once its picture is on disk.
    ASSERT_TRUE(waitUntil([&] { return kinds().contains(K::AlarmStill); }, 5000));
    ASSERT_EQ(kinds(), (QList<K>{K::MotionStart, K::AlarmStill}));
    EXPECT_TRUE(QFileInfo::exists(events[1].file));
    EXPECT_TRUE(events[1].file.endsWith(".jpg"));
    EXPECT_EQ(events[0].file, events[1].file);
    arming.toggleArmed(0);
    EXPECT_EQ(kinds(), (QList<K>{K::MotionStart, K::AlarmStill, K::Disarmed, K::MotionEnd}));
}

TEST_F(StationEventsTest, MotionEpisodeEndsWithItsTimer) {
    vc::ArmingControl &arming = s.f.station->arming();
    arming.toggleArmed(0);
    events.clear();
    levels[0] = 50;
    arming.pollMotion(0);
    levels[0] = 0;
    ASSERT_TRUE(waitUntil([&] { return kinds().contains(K::MotionEnd); }, 5000));
    EXPECT_EQ(kinds(), (QList<K>{K::MotionStart, K::AlarmStill, K::MotionEnd}));
}

TEST_F(StationEventsTest, SensorTriggeredAndNormalWithItsName) {
    s.set("CB_sen2", "True");
    s.set("CB_sen2_1", "True");
    s.set("CB_sen2_0", "False");
    s.set("E_sen2", "Smoke");
    s.lines(0xFF);
    s.poll();
    s.lines(0xFF & ~(1 << 2));
    s.poll();
    s.poll();  // still low: no second event
    s.lines(0xFF);
    s.poll();
    QList<vc::IntegrationEvent> sensorEvents;
    for (const auto &e : events)
        if (e.sensor >= 0) sensorEvents << e;
    ASSERT_EQ(sensorEvents.size(), 3);
    EXPECT_EQ(sensorEvents[0].kind, K::SensorNormal) << "the first poll gives the state";
    EXPECT_EQ(sensorEvents[1].kind, K::SensorTriggered);
    EXPECT_EQ(sensorEvents[2].kind, K::SensorNormal);
    for (const auto &e : sensorEvents) {
        EXPECT_EQ(e.sensor, 2);
        EXPECT_EQ(e.title, "Smoke");
        EXPECT_EQ(e.camera, -1);
    }
}

TEST_F(StationEventsTest, FullLogVolumeLineIsStorageLow) {
    s.f.station->log().logLine(s.f.msg("msg_log_full") + " [/var/log]", vc::grade::Error);
    s.f.station->log().logLine("An unrelated line", vc::grade::Error);
    EXPECT_EQ(kinds(), QList<K>{K::StorageLow});
}
