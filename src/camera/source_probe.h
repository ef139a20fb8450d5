#pragma once
// One try of a camera URL, for the "Test" button of the network camera form: on its own
// thread ("source:probe") it opens the source and decodes the first picture, and reports
// the picture or the plain reason it got none (wrong password, host unreachable, no video
// stream, ...) once, within the deadline. Nothing waits on the calling thread.
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <thread>

#include "camera/capture/source_problem.h"

namespace vc {

class QueuedPoster;

class SourceProbe : public QObject {
    Q_OBJECT
public:
    explicit SourceProbe(QObject *parent = nullptr);
    ~SourceProbe() override;  // a try under way is stopped; its report never arrives

    // Starts a try (one at a time: a new one stops the earlier, whose report is dropped).
    void start(const QString &url, int timeoutMs = 10000);
    bool isRunning() const { return running_; }

signals:
    // `picture` is null on failure; `detail` is the source's own words without credentials.
    void finished(const QImage &picture, vc::SourceProblem problem, const QString &detail);

private:
    void stopTry();
    std::shared_ptr<QueuedPoster> poster_;
    std::jthread thread_;
    int serial_ = 0;
    bool running_ = false;
};

}  // namespace vc
