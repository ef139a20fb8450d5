#pragma once
// Stand-ins for the storage manager's tests: disks of any size held in memory (their free
// space follows the files on them), and recordings that only remember what was asked.
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "platform/volumes.h"
#include "recording/recording_host.h"
#include "recording/storage_manager.h"
#include "support/test_core.h"

namespace vc::test {

class FakeVolumes : public VolumeLayer {
public:
    struct Disk {
        qint64 capacityMb = 0;
        qint64 otherUseMb = 0;  // what the recordings' files do not account for
    };

    // A disk with `freeMb` free before any file is added and `totalMb` in all.
    void addDisk(const QString &root, qint64 freeMb, qint64 totalMb = 100000) {
        order.append(root);
        disks[root] = Disk{totalMb, totalMb - freeMb};
    }
    // A file of `mb` megabytes; it takes room from its disk.
    void addFile(const QString &path, qint64 mb) {
        files[path] = mb;
        disks[volumeOf(path)].otherUseMb -= mb;
    }

    QStringList volumes() const override { return order; }
    qint64 freeBytes(const QString &root) const override {
        if (!disks.contains(root)) return -1;
        qint64 used = disks[root].otherUseMb;
        for (auto it = files.begin(); it != files.end(); ++it)
            if (volumeOf(it.key()) == root) used += it.value();
        return (disks[root].capacityMb - used) * kBytesPerMb;
    }
    qint64 totalBytes(const QString &root) const override {
        return disks.contains(root) ? disks[root].capacityMb * kBytesPerMb : -1;
    }
    bool canWrite(const QString &folder) const override {
        for (const QString &root : closed)
            if (folder.startsWith(root)) return false;
        return true;
    }
    bool fileExists(const QString &path) const override { return files.contains(path); }
    qint64 fileSize(const QString &path) const override { return files.value(path) * kBytesPerMb; }
    bool removeFile(const QString &path) override {
        if (stuck.contains(path)) return false;
        return files.remove(path) > 0;
    }
    bool folderExists(const QString &path) const override { return folders.contains(path); }
    bool makeFolder(const QString &path) override {
        folders.insert(path);
        return true;
    }

    QStringList order;
    QMap<QString, Disk> disks;
    QMap<QString, qint64> files;
    QSet<QString> stuck;  // files that refuse deletion
    QSet<QString> folders;
    QStringList closed;  // disks (roots) where the station may write nothing
};

class FakeHost : public RecordingHost {
public:
    struct Slot {
        Recording recording = Recording::None;
        QString file;
        qint64 bytes = 0;
    };
    struct Start {
        int slot;
        QString folder;
        bool operator==(const Start &o) const { return slot == o.slot && folder == o.folder; }
    };

    void record(int slot, Recording how, const QString &file, qint64 bytes = 0) {
        cams[slot] = Slot{how, file, bytes};
    }

    Recording recordingOf(int slot) const override { return cams[slot].recording; }
    QString capFilename(int slot) const override { return cams[slot].file; }
    qint64 capFileSize(int slot) const override { return cams[slot].bytes; }
    void startRecording(int slot, const QString &logFolder) override {
        starts.append(Start{slot, logFolder});
        cams[slot].file = logFolder + QStringLiteral("video/V%1_").arg(slot) +
                           Clock::now().toString(QStringLiteral("yyMMdd_HHmmss")) +
                           QStringLiteral(".avi");
        cams[slot].bytes = 0;
    }
    QStringList openFiles() const override { return open; }
    bool holdForSpace(int slot) override {
        if (cams[slot].recording == Recording::None) return false;
        held.append(slot);
        waiting[slot] = cams[slot].recording;
        cams[slot].recording = Recording::None;
        return true;
    }
    bool waitingForSpace() const override {
        return std::any_of(waiting.begin(), waiting.end(), [](Recording r) { return r != Recording::None; });
    }
    QVector<int> resumeAfterSpace() override {
        QVector<int> started;
        for (int slot = 0; slot < kSlots; ++slot) {
            if (waiting[slot] == Recording::None) continue;
            cams[slot].recording = waiting[slot];
            waiting[slot] = Recording::None;
            started.append(slot);
        }
        resumed += started;
        return started;
    }

    std::array<Slot, kSlots> cams{};
    QVector<Start> starts;
    QStringList open;  // what openFiles() answers
    std::array<Recording, kSlots> waiting{};
    QVector<int> held, resumed;
};

// Lines logged with a message whose text reads as its key and "|": how many have `key`.
inline int countKey(const QStringList &lines, const char *key) {
    int n = 0;
    for (const QString &l : lines) n += l.startsWith(QLatin1String(key) + u'|');
    return n;
}

// The storage manager built on a test core's seams.
inline StorageManager::Seams seams(testing::TestCore &c) {
    return {c.folders, c.settings, c.texts, c.log, c.log, c.logFolder};
}

}  // namespace vc::test
