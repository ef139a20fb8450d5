#pragma once
// A station in miniature for the browser's long tests: on its timer it logs alarms (a system
// line, a still of its own colour and a recording), sensor events and plain lines into Log.db,
// and rotates like the storage manager: the oldest stills and recordings are deleted, their
// rows too now and then. Main thread (the browser reads on its own threads meanwhile).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <deque>
#include <random>

#include "eventlog/event_log.h"
#include "viewer_fixture.h"

namespace vc::testing {

class StationLikeWriter {
public:
    static constexpr int kCameras = 4;
    static constexpr int kFilesKept = 60;  // older ones are rotated away

    StationLikeWriter(const QString &home, quint32 seed) : home_(home), random_(seed) {
        QDir().mkpath(home_.filePath("VCLog/frame"));
        QDir().mkpath(home_.filePath("VCLog/video"));
        log_.open(home_.filePath("Log.db"));
        clip_ = home_.filePath("VCLog/template.avi");
        writeClip(clip_, 12);
        QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
    }
    void start(int everyMs) { timer_.start(everyMs); }
    void stop() { timer_.stop(); }

    // One thing the station does.
    void step() {
        const int what = int(random_() % 10);
        if (what < 5) alarm(int(random_() % kCameras));
        else if (what < 7) log_.logLine(QStringLiteral("storage: free space checked"), grade::Plain);
        else if (what < 8) log_.logSensor(int(random_() % 3), QStringLiteral("Back door"), QStringLiteral("opened"));
        else rotate(int(random_() % 4));
    }
    // The colour a still was written in; invalid for files this writer did not make.
    QColor colourOf(const QString &still) const { return colours_.value(still); }
    int alarms() const { return alarms_; }
    int rotated() const { return rotated_; }

private:
    void alarm(int camera) {
        const int n = ++alarms_;
        const QString name = QStringLiteral("V%1_%2").arg(camera).arg(n, 6, 10, QLatin1Char('0'));
        // Hues 37 degrees apart: neighbours in time are far apart in colour.
        const QColor colour = QColor::fromHsv((n * 37) % 360, 255, 230);
        const QString still = home_.filePath("VCLog/frame/" + name + ".jpg");
        const QString clip = home_.filePath("VCLog/video/" + name + ".avi");
        log_.logLine(QStringLiteral("Motion detected on camera %1").arg(camera), grade::Alarm);
        if (writeStill(still, colour)) {
            colours_.insert(still, colour);
            log_.logAlarm(QString::number(camera), QStringLiteral("P"), still);
            files_.push_back(still);
        }
        if (QFile::copy(clip_, clip)) {
            log_.logAlarm(QString::number(camera), QStringLiteral("M"), clip);
            files_.push_back(clip);
        }
    }
    // Deletes the oldest files beyond those kept; with `rows` above 2, their rows as well.
    void rotate(int rows) {
        while (files_.size() > size_t(kFilesKept)) {
            QFile::remove(files_.front());
            files_.pop_front();
            ++rotated_;
        }
        if (rows < 3) return;
        for (const CameraRow &row : log_.oldestCameraRows(2))
            if (!QFile::exists(row.file)) log_.deleteCameraRow(row.id);
    }

    QDir home_;
    std::mt19937 random_;
    EventLog log_;
    QTimer timer_;
    QString clip_;
    std::deque<QString> files_;
    QHash<QString, QColor> colours_;
    int alarms_ = 0;
    int rotated_ = 0;
};

}  // namespace vc::testing
