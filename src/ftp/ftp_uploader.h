#pragma once
// The FTP upload: the live pictures of the cameras whose FTP switch is on and the alarm
// stills and clips the motion alarm queued, from the queue folder Cache/ftp/ to the FTP
// server. Each tick of `uploadTimer` refreshes the live pictures and, unless a pass is under way,
// starts an upload pass over the queue (.jpg, then .avi and .mp4). The transfers run on the FTP
// client's own thread, one after another; the main thread never waits on the server.
//
// A live picture is deleted after its upload whether or not it went through (the next tick
// makes a new one). An alarm still or clip is deleted only once it is on the server; after
// a failure it stays for the next tick. The queue is kept within `queueBound`, oldest first.
//
// Pictures are written and queue files listed and deleted on the "ftp-queue" worker.
#include <QObject>
#include <QTimer>

#include "camera/capture/still_writer.h"
#include "net/folder_bound.h"
#include "net/transfer_client.h"
#include "platform/serial_worker.h"

namespace vc {

class ArmingControl;
class CameraSlots;
class EventSink;
class InterfaceTexts;
struct ProgramFolders;
class SystemSettings;

// A live picture's queue name: "camera<n>.jpg", or "camera<n>_TIMECODE.jpg" in append mode.
QString liveFrameName(int n, bool append);
bool isLiveFrameName(const QString &name);

class FtpUploader : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;
        SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    FtpUploader(const Seams &seams, CameraSlots &cameras, const ArmingControl &arming, QObject *parent = nullptr);
    ~FtpUploader() override;

    // Every 500 ms until a server is set, then every `E_ftp_interval` seconds.
    QTimer uploadTimer;
    void start();
    void uploadTick();
    // The FTP switch of slot n (its panel `P_ftp<n>`, remote commands): only a connected
    // camera can be switched on.
    void toggleUpload(int n);
    // The all-cameras FTP button: every switch on, the next click every switch off.
    void toggleUploadAll();
    int uploadAllDirection = -1;

    // An upload pass is under way (or its queue is being listed).
    bool busy() const { return passRunning_; }
    void setDeadlineSeconds(int seconds) { deadlineSeconds_ = seconds; }
    FolderBound queueBound;

signals:
    // An upload pass has ended: everything it found was tried, or the server was out of reach.
    void passEnded();

private:
    struct Listing {
        QStringList failedFrames;
        QStringList dropped;
        QStringList files;  // names: .jpg, then .avi and .mp4
    };
    void listed(const Listing &listing, bool startPass);
    void uploadNext();
    void FTPRequestDone(const TransferResult &result);
    void FTPResponse(const QString &line);
    void endPass();

    const ProgramFolders &folders_;
    SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    CameraSlots &cameras_;
    const ArmingControl &arming_;
    int deadlineSeconds_ = 30;
    bool passRunning_ = false;
    QStringList pass_;    // names still to upload in this pass
    QString uploading_;   // the name under way
    TransferClient FTP{"ftp"};
    StillWriter stillWriter_;  // used on the worker only
    SerialWorker files_;       // last: its jobs use the still writer
};

}  // namespace vc
