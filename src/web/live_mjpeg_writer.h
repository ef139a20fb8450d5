#pragma once
// One web viewer's MJPEG stream of a camera (multipart/x-mixed-replace, shown by an <img>).
// It writes the camera's newest picture only when the viewer has taken everything written
// before: at most one picture waits for a slow viewer, who skips pictures instead of growing
// the station's memory. Lives on the web thread; deleting it stops the watching.
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

namespace vc {

class LivePicture;

class LiveMjpegWriter : public QObject {
    Q_OBJECT
public:
    // Writes bytes to the viewer (false: it has gone).
    using Write = std::function<bool(const QByteArray &bytes)>;
    // Bytes written to the viewer that it has not taken yet.
    using Backlog = std::function<qint64()>;
    // A picture older than this when the viewer comes is not shown: the camera's JPEGs are
    // made only while someone watches, so an old one may be long out of date.
    static constexpr int64_t kFreshUs = 2'000'000;

    LiveMjpegWriter(std::shared_ptr<LivePicture> picture, Write write, Backlog backlog, QObject *parent = nullptr);
    ~LiveMjpegWriter() override;

    // The viewer took bytes: a picture that came meanwhile goes now.
    void drained();

    int picturesSent() const { return sent_; }
    int picturesSkipped() const { return skipped_; }  // came while the viewer was behind

private:
    void pictureArrived();
    void sendLatest();

    std::shared_ptr<LivePicture> picture_;
    Write write_;
    Backlog backlog_;
    std::uint64_t sentSequence_ = 0;
    bool waiting_ = false;  // a newer picture came while the viewer was behind
    int sent_ = 0, skipped_ = 0;
};

}  // namespace vc
