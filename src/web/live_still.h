#pragma once
// One live picture for one request (/live/<n>.jpg): the camera's next picture, sent as soon
// as it is made, or 503 when none comes within kWaitMs. The camera is watched only while a
// request waits, so a picture is made only when someone asks for one. A grid of more
// cameras than a browser keeps connections to one server (six) asks for its pictures this
// way, one after another, instead of holding a stream per camera. Lives on the web thread,
// a child of the request's connection: a client that leaves takes it along.
#include <QObject>
#include <QTimer>
#include <memory>

#include "web/server_route.h"

namespace vc {

class LivePicture;

class LiveStill : public QObject {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 5000;

    LiveStill(std::shared_ptr<LivePicture> picture, WebReplyPtr reply, QObject *parent);
    ~LiveStill() override;

private:
    void pictureArrived();

    std::shared_ptr<LivePicture> picture_;
    WebReplyPtr reply_;
    QTimer deadline_;
};

}  // namespace vc
