#pragma once
// One camera's day as a strip from 00:00 to 24:00: recorded spans as bars (grey when the
// file is gone), stills as marks. A click asks for playback from that moment.
#include <QWidget>

#include "viewer/day_spans.h"

namespace vc {

class DayStrip : public QWidget {
    Q_OBJECT
public:
    DayStrip(const QDate &day, const CameraDay &plan, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(600, 28); }
    QSize minimumSizeHint() const override { return QSize(200, 24); }

    // The moment under x (in this widget's coordinates).
    QDateTime timeAt(int x) const;
    int xOf(const QDateTime &t) const;

signals:
    // The recording covering the clicked moment and the offset into it; a click off any
    // recording picks the nearest still (within a few pixels) instead.
    void playRequested(const vc::EventRow &recording, qint64 offsetMs);
    void stillRequested(const vc::EventRow &still);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QDate day_;
    CameraDay plan_;
};

}  // namespace vc
