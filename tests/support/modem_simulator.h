#pragma once
// A GSM modem of our own on one end of a socat pseudo-terminal pair; the station opens the
// other end as its serial port. The modem answers the AT commands the station uses, with
// echo on or off or "ERROR" to everything, and records every byte with its arrival time.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace vc::test {

// socat joining two pseudo-terminals, reachable as <dir>/<name>-station and <dir>/<name>-modem.
class PtyPair {
public:
    PtyPair(const QTemporaryDir &dir, const QString &name);
    ~PtyPair();
    bool ready() const { return ready_; }
    QString stationEnd() const { return station_; }
    QString modemEnd() const { return modem_; }
    // Ends socat: the station's end then fails on every write.
    void cut();

private:
    QProcess socat_;
    QString station_, modem_;
    bool ready_ = false;
};

class ModemSimulator : public QObject {
    Q_OBJECT
public:
    enum class Mode { EchoOn, EchoOff, AlwaysError };
    struct Chunk {
        qint64 atMs;
        QByteArray bytes;
    };

    ModemSimulator(const QString &path, Mode mode,
                   const QString &manufacturer = QStringLiteral("SIMCOM_Ltd"));
    ~ModemSimulator() override;
    bool isOpen() const { return fd_ >= 0; }

    QByteArray received() const;
    // Arrivals closer than `gapMs` joined: one entry per burst the station wrote.
    std::vector<Chunk> bursts(int gapMs = 60) const;
    QString lastNumber() const { return number_; }
    QString lastMessage() const { return message_; }
    int messagesAccepted() const { return accepted_; }

signals:
    void bytesArrived();
    void messageAccepted(const QString &text);

private:
    void onReadable();
    void handleLine(const QByteArray &line);
    void reply(const QByteArray &bytes);

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    Mode mode_;
    QByteArray manufacturer_;
    QElapsedTimer clock_;
    std::vector<Chunk> chunks_;
    QByteArray line_;
    bool textEntry_ = false;
    QString number_, message_;
    int accepted_ = 0;
};

}  // namespace vc::test
