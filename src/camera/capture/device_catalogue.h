#pragma once
// The station's capture devices, one catalogue for all cameras: V4L2 nodes, FFmpeg's audio
// capture sources and the profile folder's sources.lst (device_list.h does the reading).
//
// A scan runs on its own thread ("devices:scan") and its list arrives on the catalogue's
// thread with changed(). A scan starts with refresh() and by itself when a video* node
// appears in or vanishes from the device folder, or sources.lst changes. refreshNow() scans
// on the caller's thread, for tools and tests that need the list before going on.
//
// Indexes are positions in the lists; a list read again may move a device, so callers
// resolve an index at the moment they use it.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

#include "camera/capture/capture_types.h"

class QFileSystemWatcher;

namespace vc {

class QueuedPoster;

class DeviceCatalogue : public QObject {
    Q_OBJECT
public:
    // profileFolder holds sources.lst; V4L2 nodes are looked for in devFolder.
    explicit DeviceCatalogue(const QString &profileFolder, const QString &devFolder = QStringLiteral("/dev"),
                             QObject *parent = nullptr);
    ~DeviceCatalogue() override;  // waits for a scan under way (it reads no network)

    void refresh();     // a scan on "devices:scan"; several requests while one runs make one more
    void refreshNow();  // a scan on the caller's thread; changed() before it returns
    bool isLoaded() const { return loaded_; }  // a scan has completed
    const CaptureDeviceList &devices() const { return devices_; }

    // Lists (index from 0, stable order until the next scan); out of range: 0, "" or null.
    int videoDeviceCount() const;
    QString videoDeviceName(int index) const;
    int audioDeviceCount() const;
    QString audioDeviceName(int index) const;
    int videoInputCount(int videoDevice) const;
    QString videoInputName(int videoDevice, int index) const;
    int audioInputCount(int audioDevice) const;
    QString audioInputName(int audioDevice, int index) const;
    const CaptureDevice *videoDevice(int index) const;
    const CaptureDevice *audioDevice(int index) const;
    // Sizes a device offers: listed for synthetic cameras; other sources are known by their
    // size only once they deliver (CaptureControl::videoFormat).
    QList<VideoFormat> supportedVideoFormats(int videoDevice) const;

signals:
    void changed();  // a scan completed: the lists above are new
    // The scan could not read sources.lst (`problem`) and added none of it; the file was
    // moved to `keptAs`, or stays where it was because of `keepError`.
    void sourcesUnreadable(const QString &path, const QString &problem, const QString &keptAs,
                           const QString &keepError);

private:
    struct FileStamp {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp sourcesStamp() const;
    void startScan();
    void takeScan(const CaptureDeviceList &list);
    void watchPaths();
    void devFolderChanged();
    void profileFolderChanged();

    QString profileFolder_, devFolder_;
    CaptureDeviceList devices_;
    bool loaded_ = false;
    bool scanning_ = false, scanAgain_ = false;
    QFileSystemWatcher *watcher_;
    QStringList videoNodes_;  // the video* entries of devFolder at the last look
    FileStamp sourcesSeen_;   // sources.lst as it was at the last look
    std::shared_ptr<QueuedPoster> poster_;
    std::jthread scan_;
};

}  // namespace vc
