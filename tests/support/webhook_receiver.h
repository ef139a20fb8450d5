#pragma once
// The webhook receiver (webhook_receiver.py) as a child process of a test, and the JSON lines
// it prints, one per request, as they come.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include "support/wait.h"

namespace vc::testing {

class WebhookReceiver {
public:
    WebhookReceiver(quint16 port, const QString &secret) : port_(port), secret_(secret) {}
    ~WebhookReceiver() { stop(); }
    bool start() {
        process_.start("python3", {VIGILCORE_SOURCE_DIR "/tests/support/webhook_receiver.py", QString::number(port_), secret_});
        return waitUntil([this] {
            QTcpSocket s;
            s.connectToHost("127.0.0.1", port_);
            return s.waitForConnected(100);
        });
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    QList<QJsonObject> requests() {
        buffer_ += process_.readAllStandardOutput();
        QList<QJsonObject> out;
        for (const QByteArray &line : buffer_.split('\n'))
            if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
        return out;
    }
    QStringList bodies() {
        QStringList out;
        for (const QJsonObject &r : requests()) out << r.value("body").toString();
        return out;
    }

private:
    quint16 port_;
    QString secret_;
    QProcess process_;
    QByteArray buffer_;
};

}  // namespace vc::testing
