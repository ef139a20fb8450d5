#include "camera/holding_file.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

#include "camera/event_name.h"

namespace vc {
namespace {

constexpr qint64 kHeaderSearchBytes = 64 * 1024;  // the muxer's headers take a few KiB
constexpr int kChunksWalked = 256;                 // sound and empty chunks before a picture
constexpr int kBoxesWalked = 64;                   // ftyp, moov, moof before the first mdat

bool isVideoChunk(const char *id) {
    return id[0] == '0' && id[1] == '0' && id[2] == 'd' && (id[3] == 'c' || id[3] == 'b');
}

}  // namespace

bool aviHoldsPictures(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(kHeaderSearchBytes);
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "AVI ") return false;
    // The "movi" list: "LIST", its size, "movi", then the chunks.
    qsizetype movi = head.indexOf("movi");
    while (movi >= 8 && head.mid(movi - 8, 4) != "LIST") movi = head.indexOf("movi", movi + 1);
    if (movi < 8) return false;
    qint64 pos = movi + 4;
    for (int i = 0; i < kChunksWalked; ++i) {
        char header[8];
        if (!f.seek(pos) || f.read(header, 8) != 8) return false;
        const quint32 size = qFromLittleEndian<quint32>(header + 4);
        if (isVideoChunk(header) && size > 0) return true;
        // A "rec " list groups chunks: walk into it.
        pos += std::memcmp(header, "LIST", 4) == 0 ? 12 : 8 + qint64(size) + (size & 1);
    }
    return false;
}

bool mp4HoldsPictures(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 fileSize = f.size();
    qint64 pos = 0;
    for (int i = 0; i < kBoxesWalked && pos + 8 <= fileSize; ++i) {
        char header[16];
        if (!f.seek(pos) || f.read(header, 8) != 8) return false;
        qint64 size = qFromBigEndian<quint32>(header);
        qint64 headerSize = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (f.read(header + 8, 8) != 8) return false;
            size = qint64(qFromBigEndian<quint64>(header + 8));
            headerSize = 16;
        } else if (size == 0) {  // the box runs to the end of the file
            size = fileSize - pos;
        }
        if (i == 0 && std::memcmp(header + 4, "ftyp", 4) != 0) return false;
        // A box cut off by a crash holds what reached the disk.
        if (std::memcmp(header + 4, "mdat", 4) == 0 && std::min(size, fileSize - pos) > headerSize) return true;
        if (size < headerSize) return false;
        pos += size;
    }
    return false;
}

bool recordingHoldsPictures(const QString &path) {
    return containerOfFile(path) == RecordingContainer::Mp4 ? mp4HoldsPictures(path) : aviHoldsPictures(path);
}

QString unusedRecordingName(const QString &videoFolder, const QString &controlName, const QDateTime &lastWrite,
                            RecordingContainer container) {
    const QString stem = videoFolder + eventName(controlName, lastWrite);
    const QString suffix = containerSuffix(container);
    QString name = stem + suffix;
    for (int k = 2; QFile::exists(name); ++k) name = stem + QStringLiteral("_%1").arg(k) + suffix;
    return name;
}

}  // namespace vc
