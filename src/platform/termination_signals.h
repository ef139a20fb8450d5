#pragma once
// SIGTERM and SIGINT turned into a Qt signal on the main thread (self-pipe), so a service
// manager or a test stops the station through the ordinary exit routine.
#include <QObject>

class QSocketNotifier;

namespace vc {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace vc
