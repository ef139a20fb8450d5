#pragma once
// The daily report: motion alarms per camera and sensor triggers since the last report, the
// log folder and its free space, and every camera's arm, FTP and recording state. It is
// saved as "Report.rep" in the mail cache, replacing a report not mailed yet, and the mail
// sender mails it. The counters restart as the report reads them, whatever becomes of the
// mail.
//
// It comes once a day with the first storage tick of a new day while `CB_daily_report` is
// ticked, and at any time from the "Send Now" button or the REPORT command.
#include <QDate>
#include <QObject>
#include <QString>
#include <array>

#include "core/program_folders.h"
#include "platform/serial_worker.h"

namespace vc {

class CameraSlots;
class EventSink;
class InterfaceTexts;
class LogFolder;
class SystemSettings;

// What one report says, gathered at the moment it is made.
struct ReportFacts {
    QDate date;
    std::array<int, 16> motionAlarms{};
    std::array<QString, 16> titles;
    std::array<int, 8> sensorTriggers{};
    std::array<QString, 8> sensorNames;
    QString logFolder;
    qint64 freeBytes = 0;
    std::array<bool, 16> armed{}, uploadOn{}, recording{};
};

// The report's lines, CR LF after each.
QString reportText(const ReportFacts &facts, const InterfaceTexts &texts);

// `dailyReportToggled`: the "Send Now" button follows the box; ticking it while no mail
// server is set (neither in the page's field nor in the stored settings) asks whether to
// set one up.
struct DailyReportBox {
    bool sendNowEnabled = false;
    bool askMailServer = false;
};
DailyReportBox dailyReportToggled(bool ticked, const QString &smtpField, const QString &storedSmtp);

class DailyReport : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;  // the mail cache
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
        const LogFolder &logFolder;
    };
    // The counters are the motion alarms' and the sensors' own; the report resets them.
    // The day mark starts at today's date: no report is made for the day the station starts.
    DailyReport(const Seams &seams, const CameraSlots &cameras, std::array<int, 16> &motionAlarms,
                std::array<int, 8> &sensorTriggers, QObject *parent = nullptr);
    ~DailyReport() override;

    // `DailyReport`: reads and resets the counters now, then measures the free space and
    // writes the file on the "report" worker; `written` tells the outcome.
    void write();
    // The "Send Now" button; the REPORT command comes here too.
    void sendReportNow() { write(); }
    // The storage tick's end: the first tick of a day after the day mark makes the report
    // while `CB_daily_report` is ticked (and only then moves the mark).
    void dayTick();

    QString dayMark() const { return dayMark_; }
    // "Report.rep" in the mail cache.
    QString reportFile() const;

signals:
    void written(bool ok);

private:
    ReportFacts takeFacts();

    const ProgramFolders &folders_;
    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    const LogFolder &logFolder_;
    const CameraSlots &cameras_;
    std::array<int, 16> &motionAlarms_;
    std::array<int, 8> &sensorTriggers_;
    QString dayMark_;
    SerialWorker worker_;  // last
};

}  // namespace vc
