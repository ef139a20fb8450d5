#pragma once
// A station on a temporary program folder with synthetic cameras in its sources.lst, and
// the log lines it wrote. Tests of the camera slots, recordings and alarms start from it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "station/station.h"
#include "camera/camera_slots.h"
#include "support/wait.h"

namespace vc::testing {

struct LoggedLine {
    QString text;
    QString marker;
};

class StationFixture {
public:
    // `sources`: one synthetic camera per entry, its value the options after "synthetic:".
    // `prepare` runs on the empty program folder first (a test mounts a small disk there).
    explicit StationFixture(const QStringList &sources = {},
                            const std::function<void(const QString &)> &prepare = {}) {
        if (prepare) prepare(dir.path());
        QDir().mkpath(dir.filePath("Profile"));
        // Recordings stay inside the test's folder, whatever disks the machine has.
        qputenv("VIGILCORE_VOLUMES", dir.path().toUtf8());
        writeSources(sources);
        station = std::make_unique<Station>(ProgramFolders::at(dir.path()));
        QObject::connect(&station->log(), &EventLog::lineLogged,
                         [this](const LogLine &l) { lines.append({l.text, l.marker}); });
    }

    void writeSources(const QStringList &sources) {
        QFile f(dir.filePath("Profile/sources.lst"));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write("# test cameras\r\n");
        for (int i = 0; i < sources.size(); ++i)
            f.write(QStringLiteral("Test camera %1=synthetic:%2\r\n").arg(i).arg(sources[i]).toUtf8());
    }

    // Start-up, then the camera pass at once (no two-second wait) once the start-up's
    // device scan has arrived.
    void startCameras() {
        station->startUp();
        ASSERT_TRUE(waitUntil([this] { return cameras().devices().isLoaded(); }, 10000));
        station->startCamerasNow();
    }

    CameraSlots &cameras() { return station->cameras(); }
    const ProgramFolders &folders() const { return station->folders(); }
    SystemSettings &settings() { return station->settings(); }
    QString logFolder() const { return station->logFolder().path(); }
    QString msg(const char *key) { return station->texts().msg(QLatin1String(key)); }
    QStringList texts() const {
        QStringList out;
        for (const auto &l : lines) out << l.text;
        return out;
    }
    void writeProfile(int n, const QString &text) {
        QFile f(dir.filePath(QStringLiteral("Profile/cam%1.prf").arg(n)));
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }

    QTemporaryDir dir;
    // Before the station: a station going down still logs what it held back (a lost
    // camera's waiting line), and those lines land here.
    QList<LoggedLine> lines;
    std::unique_ptr<Station> station;
};

// A live Motion JPEG camera profile for device `device`, titled "C<device>", with any
// further lines.
inline QString liveProfile(int device, const QString &extra = QString()) {
    return QStringLiteral("TITLE=C%1\r\nV_DEV=%1\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nM_SEN=12\r\n"
                          "VCODEC=Motion JPEG\r\nACODEC=PCM\r\n")
               .arg(device) +
           extra;
}

// Small, quick synthetic cameras for tests.
inline QString quickCamera(const QString &extra = QString()) {
    return QStringLiteral("size=320x240&fps=10&jpeg=1") + (extra.isEmpty() ? QString() : u'&' + extra);
}

}  // namespace vc::testing
