#include "platform/volumes.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace vc {
namespace {

// Local disk filesystems, fixed or removable. Virtual, memory and network filesystems
// are left out unless an operator lists them in VIGILCORE_VOLUMES.
const QSet<QString> &localDiskTypes() {
    static const QSet<QString> types{
        QStringLiteral("ext2"),    QStringLiteral("ext3"),  QStringLiteral("ext4"),
        QStringLiteral("xfs"),     QStringLiteral("btrfs"), QStringLiteral("bcachefs"),
        QStringLiteral("f2fs"),    QStringLiteral("jfs"),   QStringLiteral("reiserfs"),
        QStringLiteral("nilfs2"),  QStringLiteral("zfs"),   QStringLiteral("vfat"),
        QStringLiteral("msdos"),   QStringLiteral("exfat"), QStringLiteral("ntfs"),
        QStringLiteral("ntfs3"),   QStringLiteral("fuseblk"), QStringLiteral("hfsplus"),
        QStringLiteral("udf")};
    return types;
}

QString rootForm(const QString &mountPoint) {
    return mountPoint.endsWith(u'/') ? mountPoint : mountPoint + u'/';
}

// mountinfo writes space, tab, newline and backslash in paths as "\ooo".
QString unescapeMountField(const QByteArray &field) {
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// An absolute, clean path with symbolic links of its existing part resolved, so that a
// link into another disk counts for that disk. Empty for a relative path.
QString resolvedPath(const QString &path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return QString();
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const int cut = existing.lastIndexOf(u'/');
        rest = existing.mid(cut) + rest;
        existing = cut > 0 ? existing.left(cut) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

qint64 statvfsBytes(const QString &root, bool freeOnly) {
    struct statvfs st {};
    if (root.isEmpty() || ::statvfs(QFile::encodeName(root).constData(), &st) != 0) return -1;
    const qint64 blocks = qint64(freeOnly ? st.f_bavail : st.f_blocks);
    return blocks * qint64(st.f_frsize ? st.f_frsize : st.f_bsize);
}

// The disks mounted on this machine, read afresh at every call so that a disk plugged in
// later shows up at the next look.
class MountedVolumes : public VolumeLayer {
public:
    QStringList volumes() const override { return selectVolumes(mounts()); }
    qint64 freeBytes(const QString &root) const override {
        return volumes().contains(root) ? statvfsBytes(root, true) : -1;
    }
    qint64 totalBytes(const QString &root) const override {
        return volumes().contains(root) ? statvfsBytes(root, false) : -1;
    }
    QString volumeOf(const QString &path) const override {
        const QString p = resolvedPath(path);
        if (p.isEmpty()) return QString();
        const QVector<MountEntry> all = mounts();
        // The mount that really holds the path; a path on /dev/shm is on no volume even
        // though "/" is a prefix of it.
        const MountEntry *holder = nullptr;
        int best = -1;
        for (const MountEntry &m : all) {
            const QString root = rootForm(m.mountPoint);
            if ((p + u'/').startsWith(root) && root.size() >= best) {
                best = int(root.size());
                holder = &m;
            }
        }
        if (!holder) return QString();
        const QStringList roots = selectVolumes(all);
        if (roots.contains(rootForm(holder->mountPoint))) return rootForm(holder->mountPoint);
        // A second mount of a listed disk (a bind mount) belongs to that disk.
        for (const MountEntry &m : all)
            if (m.device == holder->device && roots.contains(rootForm(m.mountPoint)))
                return rootForm(m.mountPoint);
        return QString();
    }

private:
    static QVector<MountEntry> mounts() {
        QFile f(QStringLiteral("/proc/self/mountinfo"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return parseMountInfo(f.readAll());
    }
};

// The folders an operator (or a test) named; each is a volume root.
class ListedVolumes : public VolumeLayer {
public:
    explicit ListedVolumes(const QString &list) {
        for (const QString &folder : list.split(u':', Qt::SkipEmptyParts)) {
            const QString p = resolvedPath(folder.trimmed());
            if (!p.isEmpty() && !roots_.contains(rootForm(p))) roots_.append(rootForm(p));
        }
    }
    QStringList volumes() const override { return roots_; }
    qint64 freeBytes(const QString &root) const override {
        return roots_.contains(root) ? statvfsBytes(root, true) : -1;
    }
    qint64 totalBytes(const QString &root) const override {
        return roots_.contains(root) ? statvfsBytes(root, false) : -1;
    }
    QString volumeOf(const QString &path) const override {
        return longestRootOf(resolvedPath(path), roots_);
    }

private:
    QStringList roots_;
};

}  // namespace

QString VolumeLayer::volumeOf(const QString &path) const {
    if (!QDir::isAbsolutePath(path)) return QString();
    return longestRootOf(QDir::cleanPath(path), volumes());
}

bool VolumeLayer::canWrite(const QString &folder) const {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool VolumeLayer::fileExists(const QString &path) const { return QFileInfo::exists(path); }
qint64 VolumeLayer::fileSize(const QString &path) const { return QFileInfo(path).size(); }
bool VolumeLayer::removeFile(const QString &path) { return QFile::remove(path); }
bool VolumeLayer::folderExists(const QString &path) const { return QFileInfo(path).isDir(); }
bool VolumeLayer::makeFolder(const QString &path) { return QDir().mkpath(path); }

qint64 VolumeLayer::freeMb(const QString &root) const {
    const qint64 bytes = freeBytes(root);
    return bytes < 0 ? -1 : bytes / kBytesPerMb;
}

qint64 VolumeLayer::totalMb(const QString &root) const {
    const qint64 bytes = totalBytes(root);
    return bytes < 0 ? -1 : bytes / kBytesPerMb;
}

bool VolumeLayer::canWriteOrMake(const QString &folder) const {
    if (canWrite(folder)) return true;
    if (!QDir::isAbsolutePath(folder) || folderExists(folder)) return false;
    // A folder not made yet (a data folder before the first start): its nearest existing
    // parent decides.
    QString parent = QDir::cleanPath(folder);
    while (parent != QLatin1String("/")) {
        const int cut = int(parent.lastIndexOf(u'/'));
        parent = cut > 0 ? parent.left(cut) : QStringLiteral("/");
        if (folderExists(parent)) return canWrite(parent);
    }
    return false;
}

QString VolumeLayer::logFolderOf(const QString &root, const QString &dataFolder,
                                 const QString &home) const {
    if (root.isEmpty()) return QString();
    const auto ownFolderOnRoot = [&](const QString &place) {
        if (place.isEmpty() || volumeOf(place) != root || !canWriteOrMake(place)) return QString();
        return (place.endsWith(u'/') ? place : place + u'/') + QStringLiteral("VCLog/");
    };
    // The disk of the home folder: a user keeps a program's files in that program's data
    // folder, never at the disk's root, whoever may write there.
    if (!home.isEmpty() && volumeOf(home) == root) {
        for (const QString &place : {dataFolder, home})
            if (const QString folder = ownFolderOnRoot(place); !folder.isEmpty()) return folder;
        return QString();
    }
    const QString atRoot = root + QStringLiteral("VCLog/");
    if (folderExists(atRoot) ? canWrite(atRoot) : canWrite(root)) return atRoot;
    // A data folder of its own on a disk whose root is closed (VIGILCORE_HOME there).
    return ownFolderOnRoot(dataFolder);
}

QVector<MountEntry> parseMountInfo(const QByteArray &text) {
    QVector<MountEntry> out;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source ...
        const QList<QByteArray> f = line.simplified().split(' ');
        const int dash = int(f.indexOf("-"));
        if (f.size() < 5 || dash < 6 || dash + 1 >= f.size()) continue;
        out.append(MountEntry{QString::fromLatin1(f[2]), unescapeMountField(f[4]),
                              QString::fromLatin1(f[dash + 1])});
    }
    return out;
}

QStringList selectVolumes(const QVector<MountEntry> &mounts) {
    QVector<MountEntry> picked;
    for (const MountEntry &m : mounts) {
        // A later mount on the same point hides the earlier one.
        picked.erase(std::remove_if(picked.begin(), picked.end(),
                                    [&](const MountEntry &p) { return p.mountPoint == m.mountPoint; }),
                     picked.end());
        if (m.mountPoint == QLatin1String("/") || localDiskTypes().contains(m.fsType))
            picked.append(m);
    }
    std::stable_sort(picked.begin(), picked.end(), [](const MountEntry &a, const MountEntry &b) {
        const bool aRoot = a.mountPoint == QLatin1String("/");
        const bool bRoot = b.mountPoint == QLatin1String("/");
        if (aRoot != bRoot) return aRoot;
        return a.mountPoint < b.mountPoint;
    });
    QStringList roots;
    QSet<QString> devices;
    for (const MountEntry &m : picked) {
        // The same disk mounted twice (bind mounts, subvolumes) is one volume.
        if (devices.contains(m.device)) continue;
        devices.insert(m.device);
        roots.append(rootForm(m.mountPoint));
    }
    return roots;
}

QString longestRootOf(const QString &path, const QStringList &roots) {
    if (path.isEmpty()) return QString();
    const QString probe = path.endsWith(u'/') ? path : path + u'/';
    QString best;
    for (const QString &root : roots)
        if (probe.startsWith(root) && root.size() > best.size()) best = root;
    return best;
}

std::unique_ptr<VolumeLayer> makeSystemVolumes() {
    const QString listed = qEnvironmentVariable("VIGILCORE_VOLUMES");
    if (!listed.trimmed().isEmpty()) return std::make_unique<ListedVolumes>(listed);
    return std::make_unique<MountedVolumes>();
}

}  // namespace vc
