#pragma once
// One camera's live picture for the web console: the latest JPEG, shared by every web
// viewer of the camera. It comes from the camera's FrameFeed through a JpegFrameSink (the
// camera's own JPEG passed through, otherwise encoded once per picture on the capture
// thread), and only while at least one viewer watches, so an unwatched camera costs nothing.
//
// Listeners (the viewers' writers, QObjects on the web thread) hear of each new picture by
// one queued call at a time each: a listener that has not yet taken the last news gets no
// second one, so a busy web thread never piles up calls.
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

namespace vc {

class FrameFeed;

struct LiveJpeg {
    QByteArray bytes;          // shared, never copied per viewer
    QByteArray part;           // the same as a part of an MJPEG stream (head, picture, CRLF), made once
    std::uint64_t sequence = 0; // 0: no picture yet
    int64_t timeUs = 0;        // the picture's arrival from the camera (steady clock)
    bool isNull() const { return sequence == 0; }
};

class LivePicture {
public:
    LivePicture(std::shared_ptr<FrameFeed> feed, int quality);
    ~LivePicture();
    LivePicture(const LivePicture &) = delete;
    LivePicture &operator=(const LivePicture &) = delete;

    LiveJpeg latest() const;  // any thread

    // Any thread. A listener is called as `listener->pictureArrived()` on its own thread
    // (a queued call) after each new picture; it is watching the camera until it stops.
    // stop must come before the listener is deleted.
    void startWatching(QObject *listener, std::function<void()> pictureArrived);
    void stopWatching(QObject *listener);
    int viewers() const;

    // The JPEG quality for pictures the camera does not send as JPEG (1..100).
    void setQuality(int quality);

private:
    struct State;
    std::shared_ptr<FrameFeed> feed_;
    std::shared_ptr<State> state_;
};

}  // namespace vc
