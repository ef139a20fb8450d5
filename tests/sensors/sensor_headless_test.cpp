// End to end: the headless station on a simulated parallel port. Tripping the sensor starts
// camera 0's recording and writes the Sensor row, as an operator's station would.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "settings/interface_texts.h"
#include "settings/system_settings.h"
#include "sensor_fixture.h"

TEST(SensorHeadless, ASimulatedTripRecordsCameraZeroAndLogsTheSensorRow) {
    vc::InterfaceTexts texts;
    // The expected lines are built from the same language file the station prints from, so the
    // texts match exactly.
    ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
    QTemporaryDir home;
    const QString sim = home.filePath("lpt.sim");
    ASSERT_TRUE(vc::testing::writeSimulator(sim, 0, 0xFF));
    QDir().mkpath(home.filePath("Profile"));
    QFile sources(home.filePath("Profile/sources.lst"));
    ASSERT_TRUE(sources.open(QIODevice::WriteOnly));
    sources.write("Test camera 0=synthetic:size=320x240&fps=10&jpeg=1\r\n");
    sources.close();
    QFile profile(home.filePath("Profile/cam0.prf"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(vc::testing::liveProfile(0).toUtf8());
    profile.close();
    vc::SystemSettings settings;
    // CB_sen0_1 True with CB_sen0_0 False makes sensor 0 normally high. CBox_SenCam0=0 picks
    // camera 0 for it.
    settings.list().setText(QStringLiteral(
        "CB_input_parallel=True\r\nCB_sen0=True\r\nCB_sen0_1=True\r\nCB_sen0_0=False\r\nE_sen0=Fire\r\n"
        "CB_SenCam0=True\r\nCBox_SenCam0=0\r\n"));
    ASSERT_TRUE(settings.saveFile(home.filePath("Profile/system.dat")));

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VIGILCORE_LPT_SIM points the station's port search at the simulator file instead of real
    // hardware.
    env.insert("VIGILCORE_HOME", home.path());
    env.insert("VIGILCORE_VOLUMES", home.path());
    env.insert("VIGILCORE_LPT_SIM", sim);
    station.setProcessEnvironment(env);
    station.start(QStringLiteral(VIGILCORE_HEADLESS_BINARY), {});
    ASSERT_TRUE(station.waitForStarted());
    QString out;
    // waitFor adds all output to out across calls, so a line printed before a later wait is still
    // found. It reads in 200 ms steps until ms has passed, then checks once more.
    auto waitFor = [&](const QString &text, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (out.contains(text)) return true;
            station.waitForReadyRead(200);
            out += QString::fromUtf8(station.readAllStandardOutput());
        }
        return out.contains(text);
    };
    ASSERT_TRUE(waitFor(texts.msg("log_sys_ready"), 20000)) << out.toStdString();
    QTest::qWait(1000);  // the camera's first pictures

    ASSERT_TRUE(vc::testing::writeSimulator(sim, 0, 0xFE));  // sensor 0 goes low
    const QString recording = texts.msg("log_rec_start") + "C0 <SENSOR>";
    ASSERT_TRUE(waitFor(recording, 5000)) << out.toStdString();
    EXPECT_TRUE(out.contains(": ***** Fire" + texts.msg("log_sensor_trigger")));
    // The station's writer thread adds the row a moment after the line.
    const QList<QStringList> sensorRow{{"0", "Fire", texts.msg("msg_sensor_10")}};
    // The expected row is sensor 0, named Fire, with the msg_sensor_10 remark.
    EXPECT_TRUE(vc::testing::waitUntil([&] { return vc::testing::sensorRows(home.filePath("Log.db")) == sensorRow; }, 5000))
        << vc::testing::sensorRows(home.filePath("Log.db")).size();
    ASSERT_TRUE(vc::testing::waitUntil(
        [&] {
            // The condition needs camera 0's row with M in its second column and a file that
            // already has bytes.
            for (const QStringList &r : vc::testing::cameraRows(home.filePath("Log.db")))
                if (r[0] == "0" && r[1] == "M" && QFileInfo(r[2]).size() > 0) return true;
            return false;
        },
        10000))
        << "the recording's Camera row names a file being written";

    ASSERT_TRUE(vc::testing::writeSimulator(sim, 0, 0xFF));
    EXPECT_TRUE(waitFor(texts.msg("log_rec_stop") + "C0 <SENSOR>", 5000)) << out.toStdString();
    ::kill(pid_t(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitCode(), 0);
}
