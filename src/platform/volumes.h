#pragma once
// Volumes: the disks the station may record to. A volume is a mounted local filesystem,
// named by its mount point (ending with "/"). The list comes in a stable order, the root
// filesystem first, then by mount point. VIGILCORE_VOLUMES (folders separated by ":")
// replaces the list: each folder is then taken as a volume root.
//
// The storage manager asks everything about disks and files through `VolumeLayer`, so
// tests can hand it a fake layer for cases real disks cannot show (a 1500 MB threshold,
// a file that refuses deletion).
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace vc {

constexpr qint64 kBytesPerMb = 1048576;

class VolumeLayer {
public:
    virtual ~VolumeLayer() = default;

    // The volume roots, each ending with "/", in their stable order.
    virtual QStringList volumes() const = 0;
    // Bytes free for the station / in all; -1 when the volume cannot be read.
    virtual qint64 freeBytes(const QString &root) const = 0;
    virtual qint64 totalBytes(const QString &root) const = 0;
    // The root of the volume holding `path`; empty when the path lies on no volume.
    virtual QString volumeOf(const QString &path) const;
    // Whether the station may create files in `folder` (an existing folder).
    virtual bool canWrite(const QString &folder) const;
    // Whether the station may write in `folder`, or make it where it does not exist yet.
    bool canWriteOrMake(const QString &folder) const;

    // File services, on the real file system unless a test layer says otherwise.
    virtual bool fileExists(const QString &path) const;
    virtual qint64 fileSize(const QString &path) const;  // bytes; 0 when not there
    virtual bool removeFile(const QString &path);
    virtual bool folderExists(const QString &path) const;
    virtual bool makeFolder(const QString &path);  // with all missing parents

    // Whole megabytes free (rounded down); -1 when the volume cannot be read.
    qint64 freeMb(const QString &root) const;
    qint64 totalMb(const QString &root) const;
    bool exists(const QString &root) const { return !root.isEmpty() && freeBytes(root) >= 0; }
    // The system volume: the one holding "/". Empty when no listed volume holds it.
    QString systemVolume() const { return volumeOf(QStringLiteral("/")); }

    // The volume's log folder, "VCLog/" in a place the station may write:
    // - on the disk that holds `home`: in the station's data folder (`dataFolder`, the
    //   program folder) when that lies on the disk, else in `home`;
    // - on any other disk: at its root, else in the data folder when that lies on the disk.
    // Empty when the station has no place to write on the volume: the disk is left out.
    QString logFolderOf(const QString &root, const QString &dataFolder,
                        const QString &home) const;
};

// One line of /proc/self/mountinfo, as far as the volume list needs it.
struct MountEntry {
    QString device;      // "major:minor"
    QString mountPoint;  // without trailing "/" except for "/"
    QString fsType;
};

QVector<MountEntry> parseMountInfo(const QByteArray &text);
// The recording volumes among the mounts, roots ending with "/": the root filesystem
// always, other local disk filesystems once per device, sorted by mount point.
QStringList selectVolumes(const QVector<MountEntry> &mounts);
// Longest root in `roots` that holds the absolute, clean `path`; empty when none does.
QString longestRootOf(const QString &path, const QStringList &roots);

// The layer of this machine: the mounted volumes, or the folders of VIGILCORE_VOLUMES
// when it is set (read once, here).
std::unique_ptr<VolumeLayer> makeSystemVolumes();

}  // namespace vc
