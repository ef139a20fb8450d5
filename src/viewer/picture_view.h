#pragma once
// A picture scaled to fit, aspect kept, on a dark ground, with a line of text when there is
// no picture (a gone file, nothing selected).
#include <QImage>
#include <QWidget>

namespace vc {

class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    void setMessage(const QString &text);  // clears the picture
    const QImage &image() const { return image_; }
    const QString &message() const { return message_; }
    QSize sizeHint() const override { return QSize(320, 240); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    QString message_;
};

}  // namespace vc
