/*
 * Builds and saves the daily report. takeFacts copies each camera's title and states and the
 * sensor names, and reads and zeroes the shared counters. write asks for the disk's free space and
 * then writes the file on worker_, one step after the other. The text is built on the calling
 * thread in between. dayTick makes a scheduled report from a yyMMdd day mark.
 */
#include "remote/daily_report.h"

#include <QStorageInfo>

#include "camera/camera_slots.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "platform/clock.h"
#include "platform/whole_file.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

// 1048576 is 1024 × 1024: reportText shows whole megabytes, rounding down, so 5,000,000 free bytes
// print as "4 Mb".
constexpr qint64 kBytesPerMegabyte = 1048576;

}  // namespace

QString reportText(const ReportFacts &f, const InterfaceTexts &texts) {
    auto lang = [&texts](const char *key) { return texts.msg(QLatin1String(key)); };
    QStringList lines;
    lines << QStringLiteral("# ") + lang("report_title") + QStringLiteral(" - ") +
                 f.date.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral(" #");
    lines << QString() << lang("report_camera");
    int total = 0;
    for (int n = 0; n < 16; ++n) {
        lines << QString::number(f.motionAlarms[n]) + lang("report_times_cam") + QString::number(n) + u'(' +
                     f.titles[n] + u')';
        total += f.motionAlarms[n];
    }
    lines << lang("report_total") + QString::number(total);
    lines << QString() << lang("report_sensor");
    total = 0;
    for (int s = 0; s < 8; ++s) {
        lines << QString::number(f.sensorTriggers[s]) + lang("report_times_sen") + QString::number(s) + u'(' +
                     f.sensorNames[s] + u')';
        total += f.sensorTriggers[s];
    }
    lines << lang("report_total") + QString::number(total);
    lines << QString() << lang("report_system");
    lines << lang("report_logfolder") + f.logFolder;
    // A negative free-space value is shown as 0.
    lines << lang("report_freespace") + QString::number(qMax<qint64>(0, f.freeBytes) / kBytesPerMegabyte) +
                 QStringLiteral(" Mb");
    for (int n = 0; n < 16; ++n) {
        lines << lang("report_camera_stat1") + QString::number(n) + lang("report_camera_stat2") + lang("report_arm") +
                     (f.armed[n] ? QStringLiteral("ON], ") : QStringLiteral("OFF], ")) + lang("report_ftp") +
                     (f.uploadOn[n] ? QStringLiteral("ON], ") : QStringLiteral("OFF], ")) + lang("report_rec") +
                     (f.recording[n] ? QStringLiteral("YES], ") : QStringLiteral("NO], "));
    }
    lines << QString() << QStringLiteral("# ") + lang("report_foot") + QStringLiteral(" #");
    // CR LF joins the lines and also ends the last one.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

DailyReportBox dailyReportToggled(bool ticked, const QString &smtpField, const QString &storedSmtp) {
    DailyReportBox box;
    box.sendNowEnabled = ticked;
    // Only a tick asks; unticking never does, and a server in either the field or the stored
    // settings is enough.
    box.askMailServer = ticked && smtpField.isEmpty() && storedSmtp.isEmpty();
    return box;
}

DailyReport::DailyReport(const Seams &seams, const CameraSlots &cameras, std::array<int, 16> &motionAlarms,
                         std::array<int, 8> &sensorTriggers, QObject *parent)
    : QObject(parent),
      folders_(seams.folders),
      settings_(seams.settings),
      texts_(seams.texts),
      events_(seams.events),
      logFolder_(seams.logFolder),
      cameras_(cameras),
      motionAlarms_(motionAlarms),
      sensorTriggers_(sensorTriggers),
      dayMark_(Clock::now().toString(QStringLiteral("yyMMdd"))),
      worker_(this, "report") {}

DailyReport::~DailyReport() = default;

QString DailyReport::reportFile() const { return folders_.emailCache() + QStringLiteral("Report.rep"); }

ReportFacts DailyReport::takeFacts() {
    ReportFacts f;
    f.date = Clock::now().date();
    for (int n = 0; n < 16; ++n) {
        const CameraSlot &s = cameras_.slot(n);
        f.motionAlarms[n] = motionAlarms_[n];
        // Each counter is zeroed as it is read, before the file is written, so its counts are gone
        // even if writing or mailing fails.
        motionAlarms_[n] = 0;
        f.titles[n] = s.title();
        f.armed[n] = s.armed();
        f.uploadOn[n] = s.uploadOn();
        f.recording[n] = s.recording();
    }
    for (int s = 0; s < 8; ++s) {
        f.sensorTriggers[s] = sensorTriggers_[s];
        sensorTriggers_[s] = 0;
        f.sensorNames[s] = settings_.get(keys::SensorName[s]);
    }
    f.logFolder = logFolder_.path();
    return f;
}

void DailyReport::write() {
    ReportFacts facts = takeFacts();
    const QString file = reportFile();
    // The free space of the log folder's disk is asked on the worker: a hung volume must not
    // hold the main thread. The text is made back here, where the language lives.
    worker_.run([folder = facts.logFolder] { return QStorageInfo(folder).bytesAvailable(); },
                [this, facts, file](qint64 freeBytes) mutable {
                    facts.freeBytes = freeBytes;
                    // The text is built on this thread, where texts_ is used.
                    const QByteArray text = reportText(facts, texts_).toUtf8();
                    worker_.run(
                        [file, text] { return writeWholeFile(file, text); },
                        [this](bool ok) {
                            // A failed write is logged, and written(false) still follows.
                            if (!ok) events_.logLine(QStringLiteral("Cache Error (email)!"), grade::Error);
                            emit written(ok);
                        });
                });
}

void DailyReport::dayTick() {
    const QString today = Clock::now().toString(QStringLiteral("yyMMdd"));
    // yyMMdd strings compare in date order, as "250101" > "241231", and a clock set back gives no
    // new report. The mark moves only when the setting is on, so ticking the box later in a day
    // brings that day's report at the next tick.
    if (today <= dayMark_ || !settings_.get(keys::DailyReport)) return;
    dayMark_ = today;
    write();
}

}  // namespace vc
