#pragma once
// A station whose parallel port is the simulator file of the test; the poll runs when the
// test says so.

#include <QTemporaryDir>

#include "sensors/sensor_inputs.h"
#include "sim_file.h"
#include "support/camera_table.h"
#include "support/station_fixture.h"
#include "support/wait.h"

namespace vc::testing {

inline QList<QStringList> sensorRows(const QString &db) {
    return tableRows(db, "SELECT Sid, Sname, Remarks FROM Sensor ORDER BY rowid", 3);
}

class SensorStation {
public:
    explicit SensorStation(const QStringList &cameras = {}, bool simulatorPresent = true) : f(cameras) {
        if (simulatorPresent) writeSimulator(sim, 0, 0xFF);
        qputenv("VIGILCORE_LPT_SIM", sim.toUtf8());
        QObject::connect(&sensors(), &SensorInputs::polled, [this] { ++polls; });
    }
    ~SensorStation() { qunsetenv("VIGILCORE_LPT_SIM"); }

    // Start-up with the port search answered and the poll's timer stopped.
    void start(bool withCameras = false) {
        if (withCameras)
            f.startCameras();
        else
            f.station->startUp();
        ASSERT_TRUE(waitUntil([this] { return sensors().detectionDone(); }));
        sensors().sensorPollTimer.stop();
    }
    void poll() {
        const int before = polls;
        sensors().pollSensors();
        ASSERT_TRUE(waitUntil([&] { return polls > before; }));
    }
    void lines(int data, int status = 0) { ASSERT_TRUE(writeSimulator(sim, status, data)); }
    void set(const QString &key, const QString &value) { f.settings().setValue(key, value); }
    SensorInputs &sensors() { return f.station->sensors(); }
    // The rows once the event log's writer has them all in the database.
    QList<QStringList> rows() {
        f.station->log().waitUntilWritten();
        return sensorRows(f.folders().database());
    }
    int count(const QString &text) const { return int(f.texts().count(text)); }
    QString markerOf(const QString &text) const {
        for (const auto &l : f.lines)
            if (l.text == text) return l.marker;
        return QStringLiteral("(no line)");
    }

    QTemporaryDir simDir;
    QString sim = simDir.filePath("lpt.sim");
    StationFixture f;
    int polls = 0;
};

}  // namespace vc::testing
