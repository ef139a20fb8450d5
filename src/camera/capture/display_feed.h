#pragma once
// The picture a tile view shows of one camera. While Preview is on and a view has asked for
// a size, the camera's capture thread scales and converts each picture (at most `fps` a
// second) to that size, so the window only paints a ready image. A client of the camera's
// FrameFeed, like the live stream.
#include <QImage>
#include <QObject>
#include <QSize>
#include <memory>

namespace vc {

class FrameFeed;

class DisplayFeed : public QObject {
    Q_OBJECT
public:
    explicit DisplayFeed(std::shared_ptr<FrameFeed> frames, QObject *parent = nullptr);
    ~DisplayFeed() override;

    // Live picture on or off; applies to the next picture.
    bool preview() const;
    void setPreview(bool on);
    // The profile's choices for the live view; the view scales to its tile in any case and
    // no sound is played live.
    bool previewScale() const { return previewScale_; }
    void setPreviewScale(bool on) { previewScale_ = on; }
    bool previewAudio() const { return previewAudio_; }
    void setPreviewAudio(bool on) { previewAudio_ = on; }

    // The size pictures are made at (an empty size: none are made) and their rate.
    void setDisplaySize(QSize size, int fps = 15);
    QImage displayFrame() const;  // the latest picture made

signals:
    void displayFrameReady();  // a new picture; at most one is queued at a time

private:
    class Sink;
    std::shared_ptr<FrameFeed> frames_;
    std::shared_ptr<Sink> sink_;
    bool previewScale_ = false, previewAudio_ = false;
};

}  // namespace vc
