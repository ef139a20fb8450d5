/*
 * Provides two test tools: a socat-joined pseudo-terminal pair and a GSM modem that answers on one
 * end of it. PtyPair starts socat with a symlink for each end and waits for both links to appear.
 * ModemSimulator opens the modem end without blocking, and a socket notifier calls onReadable,
 * which logs each read with its time since construction. Outside text entry, each carriage return
 * passes the line to handleLine. After AT+CMGS, bytes gather as message text until Ctrl-Z, which
 * is answered with +CMGS and the running count.
 */
#include "support/modem_simulator.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vc::test {

PtyPair::PtyPair(const QTemporaryDir &dir, const QString &name)
    : station_(dir.filePath(name + QStringLiteral("-station"))),
      modem_(dir.filePath(name + QStringLiteral("-modem"))) {
    // socat ends with the test program even when that crashes, and holds none of its output.
    socat_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Both output channels go to the null device, so nothing from socat reaches the test's output.
    socat_.setStandardOutputFile(QProcess::nullDevice());
    socat_.setStandardErrorFile(QProcess::nullDevice());
    socat_.start(QStringLiteral("socat"),
                 {QStringLiteral("pty,raw,echo=0,link=") + station_,
                  QStringLiteral("pty,raw,echo=0,link=") + modem_});
    // socat creates the links asynchronously, so this polls every 10 ms for up to five seconds,
    // and ready_ records whether both links exist at the end.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && !(QFileInfo::exists(station_) && QFileInfo::exists(modem_)))
        QTest::qWait(10);
    ready_ = QFileInfo::exists(station_) && QFileInfo::exists(modem_);
}

PtyPair::~PtyPair() { cut(); }

// Terminates socat, kills it after three seconds without exit, and does nothing once socat is
// stopped.
void PtyPair::cut() {
    if (socat_.state() == QProcess::NotRunning) return;
    socat_.terminate();
    if (!socat_.waitForFinished(3000)) socat_.kill();
    socat_.waitForFinished(3000);
}

ModemSimulator::ModemSimulator(const QString &path, Mode mode, const QString &manufacturer)
    : mode_(mode), manufacturer_(manufacturer.toLatin1()) {
    clock_.start();
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK lets
    // onReadable read without stalling the event loop. On failure fd_ stays -1, no notifier is
    // made, and reply() does nothing.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ModemSimulator::onReadable);
}

ModemSimulator::~ModemSimulator() {
    // The notifier is removed before the descriptor it watches is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

QByteArray ModemSimulator::received() const {
    QByteArray all;
    for (const Chunk &c : chunks_) all += c.bytes;
    return all;
}

std::vector<ModemSimulator::Chunk> ModemSimulator::bursts(int gapMs) const {
    std::vector<Chunk> out;
    qint64 lastAt = 0;
    for (const Chunk &c : chunks_) {
        // The gap is measured from the previous chunk, not from the start of the burst. With gapMs
        // 60, arrivals at 0, 10 and 100 ms give two bursts: 0 and 10 joined, and 100 alone.
        if (out.empty() || c.atMs - lastAt >= gapMs)
            out.push_back(c);
        else
            out.back().bytes += c.bytes;
        lastAt = c.atMs;
    }
    return out;
}

void ModemSimulator::onReadable() {
    char buf[512];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    // Nothing read or a read error is ignored, and no signal is emitted.
    if (n <= 0) return;
    const QByteArray bytes(buf, n);
    chunks_.push_back({clock_.elapsed(), bytes});
    for (const char c : bytes) {
        if (textEntry_) {
            // Ctrl-Z ends text entry. The message is every byte since the prompt, and the +CMGS
            // reference counts accepted messages from 1.
            if (c == 0x1A) {
                textEntry_ = false;
                message_ = QString::fromLatin1(line_);
                line_.clear();
                ++accepted_;
                reply("\r\n+CMGS: " + QByteArray::number(accepted_) + "\r\n\r\nOK\r\n");
                emit messageAccepted(message_);
            } else {
                line_.append(c);
            }
        } else if (c == '\r') {
            handleLine(line_);
            line_.clear();
        } else if (c != '\n' || !line_.isEmpty()) {
            line_.append(c);
        }
    }
    emit bytesArrived();
}

void ModemSimulator::handleLine(const QByteArray &line) {
    // Echo repeats the line with its carriage return before the answer. In AlwaysError mode the
    // line is still echoed, and every line then gets ERROR.
    if (mode_ != Mode::EchoOff) reply(line + '\r');
    if (mode_ == Mode::AlwaysError) {
        reply("\r\nERROR\r\n");
    } else if (line == "AT+CGMI") {
        reply("\r\n" + manufacturer_ + "\r\n\r\nOK\r\n");
    } else if (line == "AT" || line == "AT+CMGF=1") {
        reply("\r\nOK\r\n");
    } else if (line.startsWith("AT+CMGS=")) {
        // The number is everything after "AT+CMGS=", including any quotes the station sent.
        number_ = QString::fromLatin1(line.mid(8));
        textEntry_ = true;
        reply("\r\n> ");
    } else {
        reply("\r\nERROR\r\n");
    }
}

void ModemSimulator::reply(const QByteArray &bytes) {
    if (fd_ < 0) return;
    // The write result is ignored, and a partial write is not retried.
    const ssize_t written = ::write(fd_, bytes.constData(), size_t(bytes.size()));
    (void)written;  // a station that went away is the test's concern, not the modem's
}

}  // namespace vc::test
