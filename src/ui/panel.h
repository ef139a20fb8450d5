#pragma once
// The station's panel: a coloured area with an optional centred caption, clickable. It is
// the widget class the caption pass treats as a panel; tiles, lights and the on-screen
// buttons are panels.
#include <QColor>
#include <QFrame>

namespace vc {

class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(const QString &name, QWidget *parent = nullptr, const QString &caption = QString());

    QString caption() const { return caption_; }
    void setCaption(const QString &text);
    QColor color() const { return color_; }
    void setColor(const QColor &c);
    void setCaptionColor(const QColor &c);

signals:
    void clicked();
    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString caption_;
    QColor color_{0x44, 0x44, 0x44};
    QColor captionColor_{Qt::white};
    bool pressed_ = false;
};

// A page of a page control: the class the caption pass treats as a tab sheet.
class TabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TabSheet(const QString &name, QWidget *parent = nullptr);
};

}  // namespace vc
