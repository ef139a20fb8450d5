// The daily report: its exact text, the counters it resets, the file in the mail cache,
// the day change that makes it and the setup box's rule.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "alarm/motion_alarm.h"
#include "camera/camera_slots.h"
#include "mail/mail_sender.h"
#include "platform/clock.h"
#include "recording/storage_manager.h"
#include "remote/daily_report.h"
#include "sensor_fixture.h"
#include "support/net_servers.h"

using vc::testing::SensorStation;
using vc::testing::waitUntil;

// reportText builds the whole report from the facts. It gives a heading dated month/day/year, then
// one line per camera 0-15 with its count and bracketed title, empty if unset, and the total 3 + 1
// = 4. Eight sensor lines follow with the total 2 + 5 = 7, then the log folder, free space and one
// status line per camera, each ended by CRLF.
TEST(DailyReportText, KnownCountersGiveThisExactText) {
    vc::InterfaceTexts texts;
    // Reads default.lan straight from the source tree, not from a seeded copy.
    ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
    vc::ReportFacts f;
    f.date = QDate(2026, 3, 7);
    f.motionAlarms[2] = 3;
    f.motionAlarms[15] = 1;
    f.titles[2] = QStringLiteral("Gate");
    f.sensorTriggers[0] = 2;
    f.sensorTriggers[7] = 5;
    const char *names[] = {"Fire", "Gas", "Smoke", "Door", "Window", "Fire", "Gas", "Smoke"};
    for (int s = 0; s < 8; ++s) f.sensorNames[s] = QLatin1String(names[s]);
    f.logFolder = QStringLiteral("/srv/video/VCLog/");
    // Free space is shown in whole megabytes: 6291455 bytes, one byte short of 6 MiB, gives "5
    // Mb".
    f.freeBytes = 5LL * 1048576 + 1048575;  // rounded down
    f.armed[0] = true;
    f.uploadOn[1] = true;
    f.recording[2] = true;

    QString expected = QStringLiteral(
        "# Vigilcore daily report - 03/07/2026 #\r\n"
        "\r\n"
        "Motion alarms per camera:\r\n"
        "0 alarm(s) on camera 0()\r\n"
        "0 alarm(s) on camera 1()\r\n"
        "3 alarm(s) on camera 2(Gate)\r\n");
    for (int n = 3; n < 15; ++n) expected += QStringLiteral("0 alarm(s) on camera %1()\r\n").arg(n);
    expected += QStringLiteral(
        "1 alarm(s) on camera 15()\r\n"
        "Total: 4\r\n"
        "\r\n"
        "Sensor triggers:\r\n"
        "2 trigger(s) on sensor 0(Fire)\r\n"
        "0 trigger(s) on sensor 1(Gas)\r\n"
        "0 trigger(s) on sensor 2(Smoke)\r\n"
        "0 trigger(s) on sensor 3(Door)\r\n"
        "0 trigger(s) on sensor 4(Window)\r\n"
        "0 trigger(s) on sensor 5(Fire)\r\n"
        "0 trigger(s) on sensor 6(Gas)\r\n"
        "5 trigger(s) on sensor 7(Smoke)\r\n"
        "Total: 7\r\n"
        "\r\n"
        "System status:\r\n"
        "Log folder: /srv/video/VCLog/\r\n"
        "Free space: 5 Mb\r\n"
        "Camera 0: [Armed: ON], [FTP: OFF], [Recording: NO], \r\n"
        "Camera 1: [Armed: OFF], [FTP: ON], [Recording: NO], \r\n"
        "Camera 2: [Armed: OFF], [FTP: OFF], [Recording: YES], \r\n");
    for (int n = 3; n < 16; ++n)
        expected += QStringLiteral("Camera %1: [Armed: OFF], [FTP: OFF], [Recording: NO], \r\n").arg(n);
    expected += QStringLiteral("\r\n# End of report #\r\n");
    EXPECT_EQ(vc::reportText(f, texts), expected);
}

// Send now is enabled exactly when the box is ticked. The mail server is asked for only when the
// box is ticked and both the typed field and the stored value are empty.
TEST(DailyReportBox, SendNowFollowsTheBoxAndAMissingServerIsAskedFor) {
    struct Case {
        bool ticked;
        const char *field, *stored;
        bool enabled, ask;
    } cases[] = {{true, "", "", true, true},
                 {true, "smtp.example.org", "", true, false},
                 {true, "", "smtp.example.org", true, false},
                 {false, "", "", false, false}};
    for (const Case &c : cases) {
        const vc::DailyReportBox box =
            vc::dailyReportToggled(c.ticked, QLatin1String(c.field), QLatin1String(c.stored));
        EXPECT_EQ(box.sendNowEnabled, c.enabled) << c.ticked << c.field << c.stored;
        EXPECT_EQ(box.askMailServer, c.ask) << c.ticked << c.field << c.stored;
    }
}

namespace {

// The time the pinned hook returns; tests move it forward to make a day change.
QDateTime g_now;

// Pinned before the station exists: the day mark is the date the station starts.
struct PinnedClock {
    PinnedClock() {
        // The station starts at 15:00 on a fixed day, so its day mark is known in advance.
        g_now = QDateTime(QDate(2026, 3, 7), QTime(15, 0));
        vc::Clock::setForTesting([] { return g_now; });
    }
    // Members are destroyed in reverse order, so this runs after the station s is gone.
    ~PinnedClock() { vc::Clock::setForTesting({}); }
};

class DailyReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.f.station->startUp();
        ASSERT_TRUE(waitUntil([&] { return s.sensors().detectionDone(); }));
        // Polling stops once detection is done, so no poll runs while a test sets counters.
        s.sensors().sensorPollTimer.stop();
        connect();
    }
    void connect() {
        // written counts every report announced and lastOk keeps the latest outcome, so a test can
        // wait for the n-th report.
        QObject::connect(&report(), &vc::DailyReport::written, [this](bool ok) {
            ++written;
            lastOk = ok;
        });
    }
    // Makes a report the given way and waits for its file.
    void waitWritten(int before) { ASSERT_TRUE(waitUntil([&] { return written > before; })); }
    vc::DailyReport &report() { return s.f.station->dailyReport(); }
    QString file() { return report().reportFile(); }

    // Declared before s so the clock is pinned before the station is built.
    PinnedClock clock;
    SensorStation s;
    int written = 0;
    bool lastOk = false;
};

}  // namespace

// sendReportNow zeroes the counters it reads before the file is written, as the checks ahead of
// waitWritten show. write() then replaces the file: camera 2 shows 0, and sensor 1's one new
// trigger makes the sensor total 1.
TEST_F(DailyReportTest, SendNowWritesTheReportAndCountingStartsAfresh) {
    s.f.station->alarms().motionCounters()[2] = 3;
    s.sensors().sensorCounters()[1] = 4;
    s.set("E_sen1", "Gas");
    report().sendReportNow();
    EXPECT_EQ(s.f.station->alarms().motionCounters()[2], 0) << "reset as the report reads them";
    EXPECT_EQ(s.sensors().sensorCounters()[1], 0);
    waitWritten(0);
    EXPECT_TRUE(lastOk);
    const QString first = vc::testing::readAll(file());
    EXPECT_TRUE(first.startsWith("# Vigilcore daily report - 03/07/2026 #\r\n")) << first.toStdString();
    const QString title = s.f.cameras().slot(2).title();
    EXPECT_TRUE(first.contains("\r\n3 alarm(s) on camera 2(" + title + ")\r\n"));
    EXPECT_TRUE(first.contains("\r\n4 trigger(s) on sensor 1(Gas)\r\n"));
    EXPECT_TRUE(first.contains("\r\nLog folder: " + s.f.logFolder() + "\r\n"));

    // The next report replaces the first and counts only what came after it.
    s.sensors().sensorCounters()[1] = 1;
    report().write();
    waitWritten(1);
    const QString second = vc::testing::readAll(file());
    EXPECT_TRUE(second.contains("\r\n0 alarm(s) on camera 2(" + title + ")\r\n"));
    EXPECT_TRUE(second.contains("\r\n1 trigger(s) on sensor 1(Gas)\r\n"));
    EXPECT_TRUE(second.contains("\r\nTotal: 1\r\n"));
}

// The day mark is the date as two-digit year, month and day. A storage tick on the start day makes
// no report, and the 200 ms wait gives a late signal time to arrive.
TEST_F(DailyReportTest, TheFirstStorageTickOfANewDayMakesIt) {
    s.set("CB_daily_report", "True");
    EXPECT_EQ(report().dayMark(), QStringLiteral("260307")) << "the start date";
    s.f.station->storage().storageTick();
    ASSERT_TRUE(waitUntil([&] { return !s.f.station->storage().tickRunning(); }));
    QTest::qWait(200);
    EXPECT_EQ(written, 0) << "none at start-up's day";
    EXPECT_FALSE(QFile::exists(file()));

    // Twenty seconds past midnight of the next day, the storage tick writes the report and moves
    // the mark; a second dayTick that day writes nothing.
    g_now = QDateTime(QDate(2026, 3, 8), QTime(0, 0, 20));
    s.f.station->storage().storageTick();
    waitWritten(0);
    EXPECT_TRUE(vc::testing::readAll(file()).startsWith("# Vigilcore daily report - 03/08/2026 #"));
    EXPECT_EQ(report().dayMark(), QStringLiteral("260308"));
    report().dayTick();
    QTest::qWait(200);
    EXPECT_EQ(written, 1) << "once a day";
}

// While the box is unticked, a new day leaves the mark on the old date and writes nothing. Once it
// is ticked, the next dayTick writes and moves the mark straight to the current day.
TEST_F(DailyReportTest, SwitchedOffTheMarkStaysAndSwitchingOnCatchesUp) {
    s.set("CB_daily_report", "False");
    g_now = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
    report().dayTick();
    EXPECT_EQ(report().dayMark(), QStringLiteral("260307"));
    QTest::qWait(200);
    EXPECT_EQ(written, 0);
    s.set("CB_daily_report", "True");
    report().dayTick();
    waitWritten(0);
    EXPECT_EQ(report().dayMark(), QStringLiteral("260309"));
}

// End to end: the day changes, the storage tick makes the report and the mail sender
// delivers it to the test SMTP server.
TEST_F(DailyReportTest, TheReportArrivesByMailAfterADayChange) {
    // A test SMTP server on a free port stores what it receives in received. The day-change tick
    // puts the report in the mail cache, sendMail sends at once, and the delivered file must leave
    // the cache within 5 s.
    QTemporaryDir received;
    vc::testing::NetServer smtp;
    ASSERT_TRUE(smtp.start({QStringLiteral("smtp"), received.path()}));
    s.set("CB_daily_report", "True");
    s.set("E_smtp", "127.0.0.1");
    s.set("E_smtp_port", QString::number(smtp.port));
    s.set("E_mail_from", "station@cam.example.org");
    s.set("E_mail_to", "owner@example.org");
    s.f.station->alarms().motionCounters()[0] = 2;

    g_now = QDateTime(QDate(2026, 3, 8), QTime(0, 0, 20));
    s.f.station->storage().storageTick();
    waitWritten(0);
    s.f.station->mail().sendMail();  // the mail timer's tick, now
    ASSERT_TRUE(waitUntil([&] { return !vc::testing::receivedMails(received.path()).isEmpty(); }, 20000));
    const QString body = vc::testing::receivedMails(received.path()).first().body();
    EXPECT_TRUE(body.startsWith("# Vigilcore daily report - 03/08/2026 #")) << body.toStdString();
    EXPECT_TRUE(body.contains("2 alarm(s) on camera 0(")) << body.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(file()); }, 5000)) << "delivered, so gone from the outbox";
}
