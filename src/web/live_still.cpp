/*
 * Answers one request with a camera's next picture: the constructor starts watching and a timer,
 * then the first arrival sends the JPEG or the timeout sends 503. Either way the object deletes
 * itself, and its destructor stops watching.
 */
#include "web/live_still.h"

#include "web/live_picture.h"

namespace vc {

LiveStill::LiveStill(std::shared_ptr<LivePicture> picture, WebReplyPtr reply, QObject *parent)
    : QObject(parent), picture_(std::move(picture)), reply_(std::move(reply)) {
    picture_->startWatching(this, [this] { pictureArrived(); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        reply_->error(503, QStringLiteral("No picture from this camera."), false);
        deleteLater();
    });
    deadline_.start(kWaitMs);
}

LiveStill::~LiveStill() { picture_->stopWatching(this); }

void LiveStill::pictureArrived() {
    // A news call still queued after the reply went out is ignored.
    if (reply_->answered()) return;
    deadline_.stop();
    reply_->send(200, "image/jpeg", picture_->latest().bytes);
    deleteLater();
}

}  // namespace vc
