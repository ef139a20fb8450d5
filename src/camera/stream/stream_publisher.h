#pragma once
// A camera's live MJPEG stream over HTTP (Basic authentication with serverPassword). While
// serverMode is on with a usable port and a password it runs a LiveStreamServer ("<camera>:stream") and
// takes the camera's pictures from its FrameFeed: on the capture thread, only while a viewer
// or a snapshot request waits, the camera's own JPEG untouched or else the picture encoded
// once at serverQuality for all viewers.
#include <QObject>
#include <QString>
#include <memory>

namespace vc {

class FrameFeed;
class JpegFrameSink;
class LiveStreamServer;

class StreamPublisher : public QObject {
    Q_OBJECT
public:
    // cameraName names the server's thread ("V3" serves on "V3:stream").
    StreamPublisher(const QString &cameraName, std::shared_ptr<FrameFeed> frames, QObject *parent = nullptr);
    ~StreamPublisher() override;

    // A change of mode, port or password restarts the server with the current values.
    bool serverMode() const { return serverMode_; }
    void setServerMode(bool on);
    int serverPort() const { return serverPort_; }
    void setServerPort(int port);
    QString serverPassword() const { return serverPassword_; }
    void setServerPassword(const QString &password);
    int serverQuality() const { return serverQuality_; }
    void setServerQuality(int quality);  // 1..100, from the next picture
    // The address the server listens on (empty: every address); from the next start.
    QString bindAddress() const { return bindAddress_; }
    void setBindAddress(const QString &address);
    bool isServing() const;              // the server is listening
    QString lastError() const { return lastError_; }  // why the server last failed to start

signals:
    // A wrong password from `peer` (at most once per peer per minute, with its failures
    // since the last report).
    void loginRefused(const QString &peer, int failures);

private:
    void apply();
    void stopServing();

    QString cameraName_;
    std::shared_ptr<FrameFeed> frames_;
    bool serverMode_ = false;
    int serverPort_ = 0;
    QString serverPassword_;
    QString bindAddress_;
    int serverQuality_ = 100;
    QString lastError_;
    std::shared_ptr<LiveStreamServer> server_;  // while serving
    std::shared_ptr<JpegFrameSink> sink_;      // subscribed to frames_ while serving
};

}  // namespace vc
