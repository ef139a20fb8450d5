#pragma once
// The split-file mirror: in the advanced recording mode every finished split file is copied
// to a second folder (`E_rec_remote_folder`) and uploaded to the FTP server through its own
// client `FTPmirror`, every 30 seconds. The storage manager queues each split file as it
// splits; the mirror takes it over once the capture has closed the file complete. The
// local files stay where they are.
//
// A copy or upload that fails stays first in its queue and is tried again at the next tick;
// a file that no longer exists is dropped. The queues are kept in the profile folder
// (mirror.lst) and within `queueLimit` files. Copies and the list file are written on the
// "mirror" worker; the transfers run on the FTP client's thread.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "ftp/mirror_list.h"
#include "net/transfer_client.h"
#include "platform/serial_worker.h"

namespace vc {

class CameraSlots;
class EventSink;
class InterfaceTexts;
struct ProgramFolders;
class SystemSettings;
struct SplitQueues;

class SplitMirror : public QObject {
    Q_OBJECT
public:
    struct Seams {
        const ProgramFolders &folders;
        const SystemSettings &settings;
        const InterfaceTexts &texts;
        EventSink &events;
    };
    // `incoming`: the storage manager's split queues, emptied here as files complete.
    SplitMirror(const Seams &seams, SplitQueues &incoming, CameraSlots &cameras, QObject *parent = nullptr);
    ~SplitMirror() override;

    QTimer mirrorTimer;
    // Reads the queues kept on disk, then starts the timer.
    void start();
    void mirrorTick();

    const QStringList &copyQueue() const { return queues_.copy; }
    const QStringList &ftpQueue() const { return queues_.ftp; }
    // A copy or an upload is under way.
    bool busy() const { return copying_ || uploading_; }
    void setDeadlineSeconds(int seconds) { deadlineSeconds_ = seconds; }
    int queueLimit = 500;
    // The capture closed `file` complete (also called by the cameras' fileCompleted).
    void fileCompleted(const QString &file);

signals:
    // The copies and uploads a tick started have ended (done, or stopped at a failure).
    void workEnded();

private:
    void collect();
    void copyNext();
    void uploadNext();
    void FTPmirrorRequestDone(const TransferResult &result);
    void FTPmirrorResponse(const QString &line);
    void persist();
    void bound(QStringList &queue);
    void maybeEnded();
    QString listFile() const;

    const ProgramFolders &folders_;
    const SystemSettings &settings_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    SplitQueues &incoming_;
    int deadlineSeconds_ = 30;
    MirrorQueues queues_;
    QStringList completed_;  // files closed lately, newest last
    bool copying_ = false;
    bool uploading_ = false;
    QString uploadingFile_;
    TransferClient FTPmirror{"ftp-mirror"};
    SerialWorker files_;  // last
};

}  // namespace vc
