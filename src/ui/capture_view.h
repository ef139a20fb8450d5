#pragma once
// The picture of one camera in its tile. The camera's worker thread scales and converts
// the picture to this widget's size (at most 15 times a second), so painting is a single
// copy of a ready image; "signal lost" and for how long is shown while the source has
// dropped.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "camera/capture/capture_control.h"

namespace vc {

class CaptureView : public QWidget {
    Q_OBJECT
public:
    explicit CaptureView(QWidget *parent = nullptr);
    ~CaptureView() override;

    // The control whose picture is shown (null: none). The view asks it for pictures of its
    // own size while it is visible.
    void setControl(CaptureControl *control);
    CaptureControl *control() const { return control_; }
    void setMaxFps(int fps);
    int maxFps() const { return maxFps_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void requestPictures();
    void askFullPicturesWhenLarge();
    QPointer<CaptureControl> control_;
    int maxFps_ = 15;
    QTimer awayTick_;  // repaints the time away once a second while the signal is lost
};

}  // namespace vc
