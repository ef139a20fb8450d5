/*
 * A player widget over a ClipDecoder. The play and step buttons, position slider and speed box
 * become decoder commands, and the decoder's signals update the view, slider, time label and play
 * button. file_ names the loaded clip: an empty value means nothing is loaded, and signals about
 * another file are ignored. atEnd_ marks a finished clip so that play starts it again from zero.
 */
#include "viewer/clip_player.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "viewer/picture_view.h"

namespace vc {

ClipPlayer::ClipPlayer(const ViewerTexts &texts, QWidget *parent)
    : QWidget(parent), texts_(texts), view_(new PictureView(this)), playButton_(new QToolButton(this)),
      stepButton_(new QToolButton(this)), position_(new QSlider(Qt::Horizontal, this)), speed_(new QComboBox(this)),
      time_(new QLabel(this)) {
    setObjectName(QStringLiteral("ClipPlayer"));
    playButton_->setText(texts_("viewer_play"));
    stepButton_->setText(texts_("viewer_step"));
    stepButton_->setToolTip(texts_("viewer_step_hint"));
    speed_->setToolTip(texts_("viewer_speed"));
    // Each item carries its factor as data, which setSpeed looks up; index 2 is 1x.
    for (double s : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) speed_->addItem(QString::number(s) + u'x', s);
    speed_->setCurrentIndex(2);
    position_->setRange(0, 0);
    time_->setMinimumWidth(110);

    auto *controls = new QHBoxLayout;
    controls->addWidget(playButton_);
    controls->addWidget(stepButton_);
    controls->addWidget(position_, 1);
    controls->addWidget(time_);
    controls->addWidget(speed_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_, 1);
    layout->addLayout(controls);

    connect(playButton_, &QToolButton::clicked, this, [this] { playing_ ? pause() : play(); });
    connect(stepButton_, &QToolButton::clicked, this, &ClipPlayer::step);
    // sliderMoved fires only on a user drag, so showFrame's setValue does not seek.
    connect(position_, &QSlider::sliderMoved, this, [this](int ms) { decoder_.seek(ms); });
    connect(speed_, &QComboBox::currentIndexChanged, this,
            [this](int i) { decoder_.setSpeed(speed_->itemData(i).toDouble()); });
    connect(&decoder_, &ClipDecoder::opened, this, [this](const QString &file, qint64 duration) {
        // Ignores a late answer to an earlier load.
        if (file != file_) return;
        durationMs_ = duration;
        position_->setRange(0, int(duration));
        setEnabled(true);
    });
    connect(&decoder_, &ClipDecoder::failed, this, [this](const QString &file, bool gone, const QString &why) {
        if (file != file_) return;
        view_->setMessage(gone ? texts_("viewer_clip_gone") : texts_("viewer_clip_unplayable") + why);
    });
    connect(&decoder_, &ClipDecoder::frame, this, &ClipPlayer::showFrame);
    connect(&decoder_, &ClipDecoder::playing, this, [this](bool on) {
        playing_ = on;
        playButton_->setText(on ? texts_("viewer_pause") : texts_("viewer_play"));
    });
    connect(&decoder_, &ClipDecoder::ended, this, [this] { atEnd_ = true; });
    // The player starts empty, showing the no-clip message.
    unload(texts_("viewer_no_clip"));
}

void ClipPlayer::load(const QString &file, qint64 startMs) {
    file_ = file;
    atEnd_ = false;
    positionMs_ = startMs;
    durationMs_ = 0;
    framesShown_ = 0;
    position_->setRange(0, 0);
    view_->setMessage(QString());
    decoder_.open(file, startMs);
}

void ClipPlayer::unload(const QString &message) {
    // Cleared first so that showFrame drops pictures still queued.
    file_.clear();
    decoder_.close();
    view_->setMessage(message);
    position_->setRange(0, 0);
    time_->clear();
}

void ClipPlayer::play() {
    if (file_.isEmpty()) return;
    // Both commands are queued to the same thread, so the seek to 0 runs before play.
    if (atEnd_) decoder_.seek(0);  // play again from the start
    atEnd_ = false;
    decoder_.play();
}

void ClipPlayer::pause() { decoder_.pause(); }

void ClipPlayer::setSpeed(double speed) {
    const int i = speed_->findData(speed);
    // A speed not in the list goes straight to the decoder, and the box keeps its item.
    if (i >= 0) speed_->setCurrentIndex(i);
    else decoder_.setSpeed(speed);
}

QString ClipPlayer::clock(qint64 ms) const {
    // For example, 125000 ms reads "2:05".
    return QStringLiteral("%1:%2").arg(ms / 60000).arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

void ClipPlayer::showFrame(const QImage &image, qint64 ms) {
    if (file_.isEmpty()) return;
    ++framesShown_;
    positionMs_ = ms;
    view_->setImage(image);
    // Leaves the slider alone while the user is dragging it.
    if (!position_->isSliderDown()) position_->setValue(int(ms));
    time_->setText(clock(ms) + QStringLiteral(" / ") + clock(durationMs_));
    emit frameShown(ms);
}

}  // namespace vc
