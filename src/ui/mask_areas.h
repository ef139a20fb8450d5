#pragma once
// The motion mask rectangles of the camera setup page: drawn with the mouse on the still
// preview `previewImage`, deleted by pressing on one (`deleteArea`), at most ten. They are
// kept in the 320 x 240 coordinates of the image and handed to the preview's capture
// scaled to its video pixels whenever one is drawn or deleted.
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>

namespace vc {

class CaptureControl;
class Panel;

// The still copy of the latest preview picture; the surface the rectangles are drawn on.
class PreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewImage(QWidget *parent);
    void setPicture(const QImage &picture);
    QImage picture() const { return picture_; }

signals:
    void pressed(Qt::MouseButton button, QPoint at);
    void moved(Qt::MouseButtons buttons, QPoint at);
    void released(Qt::MouseButton button, QPoint at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage picture_;
};

// One mask rectangle: lime outline, lime diagonal cross-hatch.
class MaskShape : public QWidget {
    Q_OBJECT
public:
    MaskShape(int index, QWidget *parent);
    const int index;

signals:
    void pressed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class MaskAreas : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 10;
    static constexpr QSize kImageSize{320, 240};

    // `previewPanel` holds `previewImage` at (1, 1); the shapes become its children too, and the
    // four coordinate labels show the corners.
    MaskAreas(Panel *previewPanel, PreviewImage *previewImage, QLabel *areaLeftLabel, QLabel *areaTopLabel, QLabel *areaRightLabel, QLabel *areaBottomLabel,
              CaptureControl &preview, QObject *parent = nullptr);

    void previewPressed(Qt::MouseButton button, int x, int y);
    void previewDragged(Qt::MouseButtons buttons, int x, int y);
    void previewReleased(Qt::MouseButton button);
    void deleteArea(int index);

    // Rectangle i in image coordinates; a free one is (0, 0, 0, 0).
    QRect area(int i) const { return areas_[size_t(i)]; }
    // Places a rectangle (a profile's A<i> keys) without passing it to the capture.
    void setArea(int i, const QRect &r);
    void clearAll();
    // All ten rectangles to the preview's capture, scaled to its frame size.
    void applyToPreview();
    int drawingIndex() const { return drawing_; }

    std::function<void()> beep;

private:
    void showArea(int i);
    void showPoint(QLabel *x, QLabel *y, const QString &xs, const QString &ys);

    PreviewImage *image_;
    QLabel *areaLeftLabel_, *areaTopLabel_, *areaRightLabel_, *areaBottomLabel_;
    CaptureControl &preview_;
    std::array<QRect, kCount> areas_{};
    std::array<MaskShape *, kCount> shapes_{};
    int drawing_ = -1;
    QPoint start_;
};

}  // namespace vc
