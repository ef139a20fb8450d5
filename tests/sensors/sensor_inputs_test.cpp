// The sensor poll through the simulated port: levels, triggers and normalizing, the master
// control pin, the notice, the programs, and a station without a port.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "alarm/arming_control.h"
#include "sensor_fixture.h"

using vc::SensorLight;
using vc::testing::SensorStation;
using vc::testing::waitUntil;

namespace {

// Drives SensorInputs through a SensorStation whose port is the simulator. Each test sets sensor
// settings and the simulated lines, then calls poll, which runs one pollSensors and waits for its
// polled signal. The checks cover lights, log lines and their markers, Sensor rows, counters and
// the arming state. A sensor is connected with a pair of level boxes that say which level is
// normal: leaving normal triggers once, and returning normalizes once. With master control on,
// status bit 7 disarms the system and triggers are ignored. The last test builds a station without
// a simulator file and checks that no port is read or written.
class SensorTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.start();
        // Input is switched on explicitly, so each test starts with parallel input on whatever
        // start-up stored.
        s.set("CB_input_parallel", "True");
    }
    // Sensor n connected, normally high or low, named `name`.
    void connectSensor(int n, bool normalHigh, const QString &name) {
        // The two level boxes are always set opposite, which is the normal-high or normal-low
        // pairing.
        s.set(QStringLiteral("CB_sen%1").arg(n), "True");
        s.set(QStringLiteral("CB_sen%1_1").arg(n), normalHigh ? "True" : "False");
        s.set(QStringLiteral("CB_sen%1_0").arg(n), normalHigh ? "False" : "True");
        s.set(QStringLiteral("E_sen%1").arg(n), name);
    }
    QString msg(const char *key) { return s.f.msg(key); }
    SensorStation s;
};

}  // namespace

TEST_F(SensorTest, FoundTheSimulatorAtStartUp) {
    EXPECT_TRUE(s.sensors().portFound());
    EXPECT_EQ(s.sensors().portName(), s.sim);
    EXPECT_EQ(s.f.settings().value("CB_input_parallel"), QStringLiteral("True"));
}

TEST_F(SensorTest, ANormallyHighSensorTriggersOnceAndNormalizesOnce) {
    connectSensor(2, true, QStringLiteral("Smoke"));
    // With every line high, the normally high sensor 2 shows Normal, and the untouched sensor 3
    // stays NotConnected.
    s.lines(0xFF);
    s.poll();
    EXPECT_EQ(s.sensors().light(2), SensorLight::Normal);
    EXPECT_EQ(s.sensors().light(3), SensorLight::NotConnected);
    EXPECT_EQ(s.sensors().caption(2), QStringLiteral("Smoke"));

    s.lines(0xFF & ~(1 << 2));
    for (int i = 0; i < 3; ++i) s.poll();  // the line stays low: one trigger
    EXPECT_EQ(s.sensors().light(2), SensorLight::Triggered);
    const QString trigger = QStringLiteral("Smoke") + msg("log_sensor_trigger");
    EXPECT_EQ(s.count(trigger), 1);
    EXPECT_EQ(s.markerOf(trigger), QStringLiteral("*****"));
    // One trip gives one Sensor row: number, name and the msg_sensor_10 remark.
    EXPECT_EQ(s.rows(), (QList<QStringList>{{"2", "Smoke", msg("msg_sensor_10")}}));
    EXPECT_EQ(s.sensors().sensorCounters()[2], 1);

    // Two polls back at the normal level give exactly one normalize line, marked with a single
    // '*'.
    s.lines(0xFF);
    s.poll();
    s.poll();
    EXPECT_EQ(s.sensors().light(2), SensorLight::Normal);
    const QString normal = QStringLiteral("Smoke") + msg("log_sensor_normal");
    EXPECT_EQ(s.count(normal), 1);
    EXPECT_EQ(s.markerOf(normal), QStringLiteral("*"));

    // A second trip counts again; a normally low sensor's row says so.
    s.lines(0x00);
    // All lines low trips sensor 2 a second time, so its counter reaches 2.
    s.poll();
    EXPECT_EQ(s.sensors().sensorCounters()[2], 2);
    connectSensor(6, false, QStringLiteral("Door's"));
    // 1 << 6 is 0x40, so the normally low sensor 6 sees its line high and trips. Its row carries
    // msg_sensor_01, and the apostrophe in its name is stored unchanged.
    s.lines(1 << 6);
    s.poll();
    EXPECT_EQ(s.rows().last(), (QStringList{"6", "Door's", msg("msg_sensor_01")}));
}

TEST_F(SensorTest, TheNormalLevelSettingsDecide) {
    struct Case {
        const char *high, *low;
        int level;
        SensorLight light;
    } cases[] = {
        {"True", "False", 1, SensorLight::Normal},   {"True", "False", 0, SensorLight::Triggered},
        {"False", "True", 0, SensorLight::Normal},   {"False", "True", 1, SensorLight::Triggered},
        {"False", "False", 0, SensorLight::Triggered}, {"False", "False", 1, SensorLight::Triggered},
        {"", "True", 1, SensorLight::Normal},        {"True", "", 0, SensorLight::Normal},
    };
    for (const Case &c : cases) {
        // Unticking and polling first puts the light back to NotConnected, so each case starts
        // from the same state.
        s.set("CB_sen5", "False");  // unticked: green at the next poll, without normalizing
        s.poll();
        ASSERT_EQ(s.sensors().light(5), SensorLight::NotConnected);
        s.set("CB_sen5", "True");
        s.set("CB_sen5_1", c.high);
        s.set("CB_sen5_0", c.low);
        s.lines(c.level << 5);
        s.poll();
        EXPECT_EQ(s.sensors().light(5), c.light) << c.high << "/" << c.low << " at " << c.level;
    }
    // None of the cases' unticks logged a normalize line for sensor 5.
    EXPECT_EQ(s.count(s.f.settings().value("E_sen5") + msg("log_sensor_normal")), 0)
        << "unticking a triggered sensor runs no normalize actions";
}

TEST_F(SensorTest, SensorInputOffReadsNothing) {
    connectSensor(0, true, QStringLiteral("Fire"));
    s.set("CB_input_parallel", "False");
    s.lines(0x00);
    s.poll();
    EXPECT_EQ(s.sensors().light(0), SensorLight::NotConnected);
    EXPECT_TRUE(s.rows().isEmpty());
}

TEST_F(SensorTest, TheMasterControlPinArmsAndDisarmsTheSystem) {
    vc::ArmingControl &arming = s.f.station->arming();
    connectSensor(1, true, QStringLiteral("Gas"));
    // Status 0x80 would disarm, but master control is still off, so the pin is ignored.
    s.lines(0xFF, 0x80);
    s.poll();
    EXPECT_TRUE(arming.systemArmed()) << "the pin counts only while master control is on";

    s.set("CB_master_control", "True");
    s.poll();
    EXPECT_FALSE(arming.systemArmed());
    // The current blink phase is saved so the test can check below that it froze while disarmed.
    const bool phase = s.sensors().armLightBright();
    // While disarmed, a gas line going low leaves the light Normal and writes no row.
    s.lines(0x00, 0x80);  // gas, while disarmed: nothing
    s.poll();
    s.poll();
    EXPECT_EQ(s.sensors().light(1), SensorLight::Normal);
    EXPECT_TRUE(s.rows().isEmpty());
    EXPECT_EQ(s.sensors().armLightBright(), phase) << "no blinking while disarmed";
    arming.setSystemArmed(true);  // the scheduler, say: the pin overrules it at the next poll
    s.poll();
    EXPECT_FALSE(arming.systemArmed());

    // Status 0 re-arms at the next poll.
    s.lines(0xFF, 0x00);
    s.poll();
    EXPECT_TRUE(arming.systemArmed());
    const bool first = s.sensors().armLightBright();
    s.poll();
    EXPECT_NE(s.sensors().armLightBright(), first) << "armed: the light blinks every poll";
    // Once armed, the low gas line is a trigger again.
    s.lines(0x00, 0x00);
    s.poll();
    EXPECT_EQ(s.sensors().light(1), SensorLight::Triggered);
}

TEST_F(SensorTest, NoticeFileVoiceAlertAndPrograms) {
    connectSensor(1, true, QStringLiteral("Window"));
    s.set("CB_sensor_email", "True");
    s.set("E_mail_to", "guard@example.org");
    s.set("CB_sensor_snd", "True");
    // Removing Sen1.wav makes the voice alert fail. That failure is logged as the sound error line
    // with marker '**'.
    ASSERT_TRUE(QFile::remove(s.f.folders().profile() + "Sen1.wav"));
    const QString ran = s.simDir.filePath("ran");
    s.set("CB_SenProg1", "True");
    // The trigger program and the normalize program each touch their own file, so the test can see
    // which one ran.
    s.set("E_SenProg1", QStringLiteral("touch '%1.trigger'").arg(ran));
    s.set("E_SenProg1R", QStringLiteral("touch '%1.normal'").arg(ran));

    const QString notice = s.f.folders().emailCache() + "Sensor1.sen";
    s.lines(0xFD);
    s.poll();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(notice); }));
    // The notice holds mail_body_sensor followed by the sensor's name.
    EXPECT_EQ(vc::testing::readAll(notice), msg("mail_body_sensor") + "Window");
    const QString soundError = msg("msg_sensor_snd_err1") + "1.wav" + msg("msg_sensor_snd_err2");
    EXPECT_EQ(s.markerOf(soundError), QStringLiteral("**"));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(ran + ".trigger"); }));
    EXPECT_FALSE(QFile::exists(ran + ".normal"));

    s.lines(0xFF);
    s.poll();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(ran + ".normal"); }));

    // A second trip before the mail went out replaces the notice.
    s.set("E_sen1", "Back window");
    s.lines(0xFD);
    s.poll();
    ASSERT_TRUE(waitUntil([&] { return vc::testing::readAll(notice).endsWith("Back window"); }));
    // Sensor1.sen is overwritten, not joined by a second file.
    EXPECT_EQ(QDir(s.f.folders().emailCache()).entryList(QDir::Files), QStringList{"Sensor1.sen"});
}

TEST_F(SensorTest, NoNoticeWithoutARecipient) {
    connectSensor(4, true, QStringLiteral("Door"));
    s.set("CB_sensor_email", "True");
    // The mail box is ticked but no E_mail_to is set.
    s.lines(0x00);
    s.poll();
    s.poll();  // the worker's queue has passed any notice by now
    EXPECT_EQ(s.sensors().light(4), SensorLight::Triggered);
    EXPECT_TRUE(QDir(s.f.folders().emailCache()).entryList(QDir::Files).isEmpty());
}

// A station whose simulator file does not exist: there is no port, and the poll never
// reads or writes one, not even when the file appears later or master control is on.
TEST(SensorsWithoutPort, NothingIsTouched) {
    // No simulator file is written, so the port search finds nothing.
    SensorStation s({}, false);
    s.start();
    EXPECT_FALSE(s.sensors().portFound());
    // Start-up stores False for parallel input when no port was found.
    EXPECT_EQ(s.f.settings().value("CB_input_parallel"), QStringLiteral("False"));

    s.set("CB_input_parallel", "True");
    s.set("CB_master_control", "True");
    s.set("CB_sen0", "True");
    s.set("CB_sen0_1", "True");
    s.set("CB_sen0_0", "False");
    s.lines(0x00, 0x80);  // would disarm and trip sensor 0 on a real port
    const bool phase = s.sensors().armLightBright();
    s.poll();
    s.poll();
    s.poll();
    EXPECT_TRUE(s.f.station->arming().systemArmed());
    EXPECT_NE(s.sensors().armLightBright(), phase) << "the arm light blinks with or without a port";
    EXPECT_NE(s.sensors().light(0), SensorLight::Triggered);
    EXPECT_TRUE(s.rows().isEmpty());
    EXPECT_FALSE(QFile::exists(s.sim + ".out")) << "nothing was written to any port";
}
