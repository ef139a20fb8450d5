// What a camera's motion alarm and a sensor's alarm do, for each combination of their
// action settings: which actions happen when the alarm starts and which when it ends, and
// the order of the lines they log. Both kinds run on one station with one live camera
// (slot 0) and the simulated parallel port.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <utility>
#include <vector>

#include "alarm/motion_alarm.h"
#include "platform/clock.h"
#include "sensors/sensor_fixture.h"
#include "support/camera_table.h"

using vc::testing::SensorStation;
using vc::testing::waitUntil;

namespace {

// Which kind of alarm a row raises; start, end, startLine and voiceError branch on it.
enum class Source { Motion, Sensor };

using Settings = std::vector<std::pair<const char *, const char *>>;

// One row of the table: its settings go on top of the base settings, and atEnd holds only the
// traces added by the end, since earlier traces stay on disk and in the log.
struct Case {
    const char *what;
    Source source;
    Settings settings;
    QStringList atStart;  // the actions seen once the alarm has started
    QStringList atEnd;    // the further actions once it has ended
};

// Sensor 3 ("Door", normally high) records camera 0 when its box says so.
constexpr int kSensor = 3;
// All port lines high: the sensor's normal state, because it is set to trip on a low line.
constexpr quint8 kQuiet = 0xFF;
// Clears only bit 3, the sensor's line, and leaves every other line high.
constexpr quint8 kTripped = 0xFF & ~(1 << kSensor);

class AlarmActionsTable : public ::testing::Test {
protected:
    // Every alarm in a row is stamped with the same fixed time, and TearDown clears the override
    // so no other test inherits it.
    void SetUp() override {
        vc::Clock::setForTesting([] { return QDateTime(QDate(2005, 7, 12), QTime(14, 30, 15)); });
    }
    void TearDown() override { vc::Clock::setForTesting({}); }

    // A fresh station for one row of the table, every action switched off and every
    // channel given what it needs, so that each row's settings alone decide.
    std::unique_ptr<SensorStation> station(const Settings &settings) {
        auto s = std::make_unique<SensorStation>(QStringList{vc::testing::quickCamera()});
        s->f.writeProfile(0, vc::testing::liveProfile(0));
        s->start(true);
        // Stills and recordings need a picture from slot 0, so the row waits up to 10 s for one.
        // EXPECT rather than ASSERT lets the row go on and fail on its traces instead.
        EXPECT_TRUE(waitUntil([&] { return !s->f.cameras().slot(0).capture().frameImage().isNull(); }, 10000));
        // The voice alerts are missing: an alert that is tried says so in the log.
        QFile::remove(s->f.folders().profile() + "cam0.wav");
        // Without the sound files, a voice action that runs logs an error line, and that line is
        // the trace effects looks for as "voice".
        QFile::remove(s->f.folders().profile() + QStringLiteral("Sen%1.wav").arg(kSensor));
        // The program actions touch ran.start and ran.end beside this path, and effects checks
        // whether those files exist.
        const QString ran = s->f.dir.filePath("ran");
        // Every action is off, while the number, recipient, sizes and sensor 3's wiring are all
        // filled in. A row must switch an action on to see it, and the "without" rows must blank a
        // value to stop one.
        const Settings base = {
            {"CB_motion_capture", "False"}, {"CB_motion_rec", "False"},  {"CB_motion_snd", "False"},
            {"CB_motion_sms", "False"},     {"CB_motion_mail", "False"}, {"CB_motion_ftp", "False"},
            {"CB_motion_launch", "False"},  {"CB_motion_launch_id", "False"}, {"CB_motion_launch_file", "False"},
            {"E_motion_rec_length", "60"},  {"CB_sensor_snd", "False"},  {"CB_sensor_sms", "False"},
            {"CB_sensor_email", "False"},   {"E_mobile_no", "5550100"},  {"E_mail_to", "guard@example.org"},
            {"E_email_size", "50000"},      {"E_ftp_size", "50000"},     {"CB_input_parallel", "True"},
            {"CB_sen3", "True"},            {"CB_sen3_1", "True"},       {"CB_sen3_0", "False"},
            {"E_sen3", "Door"},             {"CB_SenCam3", "False"},     {"CBox_SenCam3", "0"},
            {"CB_SenMail3", "False"},       {"CB_SenFTP3", "False"},     {"CB_SenProg3", "False"},
        };
        for (const auto &[key, value] : base) s->set(QLatin1String(key), QLatin1String(value));
        s->set("E_motion_launch", QStringLiteral("touch '%1.start'").arg(ran));
        s->set("E_SenProg3", QStringLiteral("touch '%1.start'").arg(ran));
        s->set("E_SenProg3R", QStringLiteral("touch '%1.end'").arg(ran));
        // The row's settings go last so they override both the base and the program commands. For
        // example, "motion program without a command" empties E_motion_launch after it was set.
        for (const auto &[key, value] : settings) s->set(QLatin1String(key), QLatin1String(value));
        // One poll at the quiet level before the row starts, so the port's last reading before the
        // alarm is the normal one.
        s->lines(kQuiet);
        s->poll();
        return s;
    }

    // Counts the matching files directly in the folder, not in subfolders.
    static int filesIn(const QString &folder, const QString &pattern) {
        return int(QDir(folder).entryList({pattern}, QDir::Files).size());
    }

    // Every action that has left its trace so far.
    static QStringList effects(SensorStation &s, Source source) {
        vc::testing::StationFixture &f = s.f;
        const bool motion = source == Source::Motion;
        const QString log = f.logFolder();
        const QString mail = f.folders().emailCache(), ftp = f.folders().ftpCache();
        const QString ran = f.dir.filePath("ran");
        // The log is flushed before its lines are counted, so a line just written is not missed.
        f.station->log().waitUntilWritten();
        // A motion alarm's database row is looked for in the camera table "P", and a sensor's row
        // in the station's sensor rows.
        const bool row = motion ? !vc::testing::cameraRows(f.folders().database(), "P").isEmpty()
                                : !s.rows().isEmpty();
        // The order of these checks does not matter because settle compares sorted lists. "end
        // line" only counts for a sensor, and both kinds share the same ran.start file for
        // "program".
        const std::pair<const char *, bool> seen[] = {
            {"line", s.count(startLine(f, source)) > 0},
            {"row", row},
            {"still", filesIn(log + "frame", "*.jpg") > 0},
            {"recording", filesIn(log + "video", "*.avi") > 0},
            {"voice", s.count(voiceError(f, source)) > 0},
            {"sms", s.count(f.msg("log_sms_fail")) > 0},
            {"mail still", filesIn(mail, "*.jpg") > 0},
            {"ftp still", filesIn(ftp, "*.jpg") > 0},
            {"mail notice", filesIn(mail, "*.sen") > 0},
            {"mail recording", filesIn(mail, "*.avi") > 0},
            {"ftp recording", filesIn(ftp, "*.avi") > 0},
            {"program", QFile::exists(ran + ".start")},
            {"end line", !motion && s.count(QStringLiteral("Door") + f.msg("log_sensor_normal")) > 0},
            {"end program", QFile::exists(ran + ".end")},
        };
        // Only the names whose trace exists are kept, so an empty list means nothing has happened.
        QStringList out;
        for (const auto &[name, on] : seen)
            if (on) out << QLatin1String(name);
        return out;
    }
    // The motion line names the camera as C0, and the sensor line starts with the sensor's title
    // "Door".
    static QString startLine(vc::testing::StationFixture &f, Source source) {
        return source == Source::Motion ? f.msg("log_motion_detected") + "C0"
                                        : QStringLiteral("Door") + f.msg("log_sensor_trigger");
    }
    // The motion error names camera 0's sound, and the sensor's names the file 3.wav, matching the
    // files removed in station.
    static QString voiceError(vc::testing::StationFixture &f, Source source) {
        return source == Source::Motion ? f.msg("msg_snd_err1") + "0" + f.msg("msg_snd_err2")
                                        : f.msg("msg_sensor_snd_err1") + QString::number(kSensor) + ".wav" +
                                              f.msg("msg_sensor_snd_err2");
    }

    // Motion is raised directly through the alarms, not through arming and polls. A sensor trips
    // its line and needs a poll to be seen.
    static void start(SensorStation &s, Source source) {
        if (source == Source::Motion) {
            s.f.station->alarms().motionAlarm(0);
        } else {
            s.lines(kTripped);
            s.poll();
        }
    }
    // The motion episode is ended directly rather than waiting out the 60 s record length the base
    // sets.
    static void end(SensorStation &s, Source source) {
        if (source == Source::Motion) {
            s.f.station->alarms().episodeEnded(0);
        } else {
            s.lines(kQuiet);
            s.poll();
        }
    }
    // Waits for the expected traces (some come from workers), then a little longer so that
    // an action that should not happen has had its chance to show.
    // Both as one sorted line, which a failure shows readably.
    static std::string settle(SensorStation &s, Source source, const QStringList &expected) {
        // The wait's result is ignored. A mismatch that remains after 10 s shows in the value
        // compared below.
        waitUntil([&] { return sorted(effects(s, source)) == sorted(expected); }, 10000);
        // The extra 300 ms gives an action that should not happen, often a worker's, the chance to
        // leave a trace.
        QTest::qWait(300);
        return sorted(effects(s, source));
    }
    // Takes the list by value, so sorting never changes the caller's list.
    static std::string sorted(QStringList l) {
        l.sort();
        return l.join(QStringLiteral(", ")).toStdString();
    }
};


}  // namespace

TEST_F(AlarmActionsTable, EachSettingSwitchesItsActions) {
    const Source M = Source::Motion, S = Source::Sensor;
    // Each row names its source, its settings, what the start shows and what the end adds.
    const Case cases[] = {
        // A camera's motion.
        {"motion, nothing switched on", M, {}, {"line"}, {}},
        {"motion still", M, {{"CB_motion_capture", "True"}}, {"line", "row", "still"}, {}},
        {"motion still for mail", M, {{"CB_motion_capture", "True"}, {"CB_motion_mail", "True"}},
         {"line", "row", "still", "mail still"}, {}},
        {"motion still for FTP", M, {{"CB_motion_capture", "True"}, {"CB_motion_ftp", "True"}},
         {"line", "row", "still", "ftp still"}, {}},
        {"motion mail and FTP without still or recording", M, {{"CB_motion_mail", "True"}, {"CB_motion_ftp", "True"}},
         {"line"}, {}},
        {"motion recording", M, {{"CB_motion_rec", "True"}}, {"line", "recording"}, {}},
        {"motion recording for mail and FTP", M,
         {{"CB_motion_rec", "True"}, {"CB_motion_mail", "True"}, {"CB_motion_ftp", "True"}},
         {"line", "recording"}, {"mail recording", "ftp recording"}},
        {"motion voice", M, {{"CB_motion_snd", "True"}}, {"line", "voice"}, {}},
        {"motion SMS", M, {{"CB_motion_sms", "True"}}, {"line", "sms"}, {}},
        {"motion SMS without a number", M, {{"CB_motion_sms", "True"}, {"E_mobile_no", ""}}, {"line"}, {}},
        {"motion program", M, {{"CB_motion_launch", "True"}}, {"line", "program"}, {}},
        {"motion program without a command", M, {{"CB_motion_launch", "True"}, {"E_motion_launch", ""}}, {"line"}, {}},
        {"motion program told the still", M,
         {{"CB_motion_launch", "True"}, {"CB_motion_capture", "True"}}, {"line", "row", "still", "program"}, {}},
        // A sensor.
        {"sensor, nothing switched on", S, {}, {"line", "row"}, {"end line"}},
        {"sensor voice", S, {{"CB_sensor_snd", "True"}}, {"line", "row", "voice"}, {"end line"}},
        {"sensor SMS", S, {{"CB_sensor_sms", "True"}}, {"line", "row", "sms"}, {"end line"}},
        {"sensor SMS without a number", S, {{"CB_sensor_sms", "True"}, {"E_mobile_no", ""}}, {"line", "row"},
         {"end line"}},
        {"sensor notice", S, {{"CB_sensor_email", "True"}}, {"line", "row", "mail notice"}, {"end line"}},
        {"sensor notice without a recipient", S, {{"CB_sensor_email", "True"}, {"E_mail_to", ""}}, {"line", "row"},
         {"end line"}},
        {"sensor recording", S, {{"CB_SenCam3", "True"}}, {"line", "row", "recording"}, {"end line"}},
        {"sensor recording for mail and FTP", S,
         {{"CB_SenCam3", "True"}, {"CB_SenMail3", "True"}, {"CB_SenFTP3", "True"}}, {"line", "row", "recording"},
         {"end line", "mail recording", "ftp recording"}},
        {"sensor mail and FTP without a recording", S, {{"CB_SenMail3", "True"}, {"CB_SenFTP3", "True"}},
         {"line", "row"}, {"end line"}},
        {"sensor recording of no camera", S, {{"CB_SenCam3", "True"}, {"CBox_SenCam3", "-1"}}, {"line", "row"},
         {"end line"}},
        {"sensor programs", S, {{"CB_SenProg3", "True"}}, {"line", "row", "program"}, {"end line", "end program"}},
        // Each kind keeps to its own settings.
        {"motion ignores the sensor settings", M,
         {{"CB_sensor_snd", "True"}, {"CB_sensor_sms", "True"}, {"CB_sensor_email", "True"}, {"CB_SenCam3", "True"},
          {"CB_SenProg3", "True"}},
         {"line"}, {}},
        {"a sensor ignores the motion settings", S,
         {{"CB_motion_capture", "True"}, {"CB_motion_rec", "True"}, {"CB_motion_snd", "True"}, {"CB_motion_sms", "True"},
          {"CB_motion_mail", "True"}, {"CB_motion_ftp", "True"}, {"CB_motion_launch", "True"}},
         {"line", "row"}, {"end line"}},
    };
    // Every row gets a fresh station, so no trace carries over from the row before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto s = station(c.settings);
        // A fresh station must show no trace before the alarm; otherwise no trace could be put
        // down to this row's settings.
        ASSERT_TRUE(effects(*s, c.source).isEmpty());
        start(*s, c.source);
        EXPECT_EQ(settle(*s, c.source, c.atStart), sorted(c.atStart));
        // Recordings need something on disk before they end.
        if (c.atStart.contains("recording")) {
            // The capture's file name while recording is the alarm's video, which must have data
            // before the end hands it over.
            const QString video = s->f.cameras().slot(0).capture().capFilename();
            EXPECT_TRUE(waitUntil([&] { return QFileInfo(video).size() > 0; }, 10000));
        }
        end(*s, c.source);
        // Traces persist, so after the end the whole union is expected. For "sensor recording for
        // mail and FTP" that is line, row, recording, end line, mail recording and ftp recording.
        const QStringList all = c.atStart + c.atEnd;
        EXPECT_EQ(settle(*s, c.source, all), sorted(all));
    }
}

// With every action on, the lines each kind logs come in this order: the alarm's own line
// first, the SMS's answer last (the modem's dialogue runs after the alarm).
TEST_F(AlarmActionsTable, EveryActionOnLogsInThisOrder) {
    struct Order {
        Source source;
        Settings settings;
        // The markers <start>, <voice> and <recording> stand for lines built from several
        // messages, and every other entry is a message key.
        std::vector<const char *> lines;  // message keys, or a marker for the built lines
    } orders[] = {
        {Source::Motion,
         {{"CB_motion_capture", "True"}, {"CB_motion_rec", "True"}, {"CB_motion_snd", "True"}, {"CB_motion_sms", "True"},
          {"CB_motion_mail", "True"}, {"CB_motion_ftp", "True"}, {"CB_motion_launch", "True"}},
         {"<start>", "<voice>", "log_sms_fail"}},
        {Source::Sensor,
         {{"CB_sensor_snd", "True"}, {"CB_sensor_sms", "True"}, {"CB_sensor_email", "True"}, {"CB_SenCam3", "True"},
          {"CB_SenMail3", "True"}, {"CB_SenFTP3", "True"}, {"CB_SenProg3", "True"}},
         {"<start>", "<voice>", "<recording>", "log_sms_fail"}},
    };
    for (const Order &o : orders) {
        SCOPED_TRACE(o.source == Source::Motion ? "motion" : "sensor");
        auto s = station(o.settings);
        // Lines logged before the alarm, such as those from setup, are left out of the comparison.
        const int before = int(s->f.lines.size());
        start(*s, o.source);
        // The SMS failure is the last line expected, so once it shows, every earlier line is in
        // the log.
        ASSERT_TRUE(waitUntil([&] { return s->count(s->f.msg("log_sms_fail")) > 0; }));
        QStringList expected;
        for (const char *line : o.lines) {
            const QString l = QLatin1String(line);
            if (l == "<start>")
                expected << startLine(s->f, o.source);
            else if (l == "<voice>")
                expected << voiceError(s->f, o.source);
            else if (l == "<recording>")
                expected << s->f.msg("log_rec_start") + "C0 <SENSOR>";
            else
                expected << s->f.msg(line);
        }
        // Compares the exact sequence joined by newlines, so a line that is missing, extra or out
        // of order fails the row.
        EXPECT_EQ(s->f.texts().mid(before).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}
