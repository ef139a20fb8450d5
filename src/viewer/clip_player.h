#pragma once
// The clip player: the picture, play/pause, a frame step, a position slider that seeks, the
// speed and the time. Decoding runs in its ClipDecoder's thread.
#include <QWidget>

#include "viewer/clip_decoder.h"
#include "viewer/viewer_texts.h"

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace vc {

class PictureView;

class ClipPlayer : public QWidget {
    Q_OBJECT
public:
    ClipPlayer(const ViewerTexts &texts, QWidget *parent = nullptr);

    // Loads `file` paused at `startMs`.
    void load(const QString &file, qint64 startMs = 0);
    void unload(const QString &message = {});
    void play();
    void pause();
    void step() { decoder_.step(); }
    void seek(qint64 ms) { decoder_.seek(ms); }
    void setSpeed(double speed);

    const QString &file() const { return file_; }
    bool isPlaying() const { return playing_; }
    qint64 positionMs() const { return positionMs_; }
    qint64 durationMs() const { return durationMs_; }
    int framesShown() const { return framesShown_; }
    PictureView &view() { return *view_; }

signals:
    void frameShown(qint64 ms);

private:
    void showFrame(const QImage &image, qint64 ms);
    QString clock(qint64 ms) const;

    const ViewerTexts &texts_;
    ClipDecoder decoder_;
    PictureView *view_;
    QToolButton *playButton_;
    QToolButton *stepButton_;
    QSlider *position_;
    QComboBox *speed_;
    QLabel *time_;
    QString file_;
    bool playing_ = false;
    bool atEnd_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    int framesShown_ = 0;
};

}  // namespace vc
