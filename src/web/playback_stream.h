#pragma once
// A recording played to one web client: a read-only, sequential QIODevice holding the
// fragmented MP4 that a PlaybackPipeline makes on the playback pool (never on the thread
// that reads the device). The pipeline runs only while the device holds less than
// `lowWater` bytes unread and stops at `highWater`: a slow client leaves the work waiting
// without holding a thread, and never grows memory past one fragment above highWater.
// Closing or deleting the device stops the work and frees the file and codecs.
//
// readyRead() comes on the device's thread whenever new bytes are there; atEnd() once the
// whole MP4 has been read; errorString() when the recording could not be played.
#include <QIODevice>
#include <QString>
#include <memory>

class QThreadPool;

namespace vc {

class PlaybackStream : public QIODevice {
    Q_OBJECT
public:
    struct Limits {
        qint64 lowWater = 256 * 1024;
        qint64 highWater = 1024 * 1024;
    };

    // Starts reading `file` from the key frame at or before `startSeconds`; the device is
    // open for reading at once, its bytes come as the pool makes them.
    PlaybackStream(const QString &file, double startSeconds, QObject *parent = nullptr);
    PlaybackStream(const QString &file, double startSeconds, Limits limits, QObject *parent = nullptr);
    ~PlaybackStream() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    void close() override;

    bool failed() const;  // the recording could not be played (errorString() says why)
    // Where the stream begins in the recording, once the pipeline has opened it (else -1).
    double startSeconds() const;

    // Playbacks open in the process (the web console caps them).
    static int openCount();
    // The pool the pipelines run on: a few threads, apart from Qt's global pool so a
    // burst of playbacks never delays other work.
    static QThreadPool &pool();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared> &shared);
    void startWorkIfLow();  // with shared_->lock held
    void produced();

    std::shared_ptr<Shared> shared_;
};

}  // namespace vc
