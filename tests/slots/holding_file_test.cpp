// The holding file "~V<n>.avi": what a crash or the first stretch of a recording left in it
// is kept as a dated recording with its row before a capture reuses it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include "camera/holding_file.h"
#include "support/camera_table.h"
#include "support/station_fixture.h"

namespace vc {
namespace {

using testing::cameraRows;
using testing::liveProfile;
using testing::quickCamera;
using testing::StationFixture;
using testing::waitUntil;

// A small recording of three pictures, as FFmpeg's AVI muxer writes it.
const QByteArray &threePictures() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("three.avi"));
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=10"),
                           QStringLiteral("-frames:v"), QStringLiteral("3"), QStringLiteral("-c:v"),
                           QStringLiteral("mjpeg"), file});
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

// The bytes up to the first chunk of the "movi" list: a file cut before its first picture.
QByteArray headersOnly() {
    const QByteArray &avi = threePictures();
    return avi.left(avi.indexOf("movi") + 4);
}

QByteArray chunk(const char *id, const QByteArray &data) {
    char size[4];
    qToLittleEndian<quint32>(quint32(data.size()), size);
    return QByteArray(id, 4) + QByteArray(size, 4) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(HoldingFile, TellsAFileWithPicturesFromOneWithout) {
    const QByteArray &avi = threePictures();
    ASSERT_FALSE(avi.isEmpty()) << "ffmpeg made no test file";
    const qsizetype movi = avi.indexOf("movi");
    ASSERT_GT(movi, 0);
    const QByteArray head = headersOnly();
    const qsizetype firstPicture = avi.indexOf("00dc", movi);
    ASSERT_GT(firstPicture, 0);
    const struct {
        const char *what;
        QByteArray bytes;
        bool pictures;
    } cases[] = {
        {"a complete recording", avi, true},
        {"cut before its first picture", head, false},
        {"cut inside its first picture", avi.left(firstPicture + 100), true},
        {"only empty picture chunks", head + chunk("00dc", {}) + chunk("00dc", {}), false},
        {"sound before its first picture", head + chunk("01wb", QByteArray(333, 'a')) + chunk("00dc", "jpeg"), true},
        {"not an AVI file", QByteArray("RIFF\0\0\0\0WAVEdata", 16), false},
        {"empty", QByteArray(), false},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("~V0.avi"));
        write(file, c.bytes);
        EXPECT_EQ(aviHoldsPictures(file), c.pictures);
    }
    EXPECT_FALSE(aviHoldsPictures(dir.filePath(QStringLiteral("missing.avi"))));
}

TEST(HoldingFile, AKeptFileNeverTakesTheNameOfARecording) {
    QTemporaryDir dir;
    const QString video = dir.path() + u'/';
    const QDateTime when(QDate(2006, 1, 2), QTime(8, 59, 58));
    EXPECT_EQ(unusedRecordingName(video, QStringLiteral("V3"), when), video + QStringLiteral("V3_060102_085958.avi"));
    write(video + QStringLiteral("V3_060102_085958.avi"), "taken");
    write(video + QStringLiteral("V3_060102_085958_2.avi"), "taken");
    EXPECT_EQ(unusedRecordingName(video, QStringLiteral("V3"), when), video + QStringLiteral("V3_060102_085958_3.avi"));
}

// After a crash: camera 0 (recording with its profile) left pictures in its holding file,
// camera 1 left a file cut before any picture. At the camera start camera 0's becomes a
// dated recording with its row, named for its last write; camera 1's is left alone. The
// first storage pass then moves camera 0's new recording onto a dated file at once.
TEST(HoldingFile, PicturesLeftInAHoldingFileAreKeptWithTheirRowAtTheCameraStart) {
    StationFixture f{{quickCamera(), quickCamera()}};
    f.writeProfile(0, liveProfile(0, QStringLiteral("RECORD=True\r\n")));
    f.writeProfile(1, liveProfile(1));
    f.station->startUp();
    ASSERT_TRUE(waitUntil([&] { return f.cameras().devices().isLoaded(); }, 10000));
    const QString held0 = f.logFolder() + QStringLiteral("~V0.avi"), held1 = f.logFolder() + QStringLiteral("~V1.avi");
    QDir().mkpath(f.logFolder());
    write(held0, threePictures());
    {
        QFile f0(held0);
        ASSERT_TRUE(f0.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f0.setFileTime(QDateTime(QDate(2006, 1, 2), QTime(8, 59, 58)), QFileDevice::FileModificationTime));
    }
    write(held1, headersOnly());

    f.station->startCamerasNow();

    const QString kept = f.logFolder() + QStringLiteral("video/V0_060102_085958.avi");
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), threePictures());
    ASSERT_TRUE(f.station->log().waitUntilWritten());
    ASSERT_FALSE(cameraRows(f.folders().database(), "M").isEmpty());
    EXPECT_EQ(cameraRows(f.folders().database(), "M").first(), (QStringList{"0", "M", kept}));
    EXPECT_TRUE(f.texts().contains(f.msg("log_holding_kept") + "0" + f.msg("log_cap_end_file") + kept));
    EXPECT_TRUE(QDir(f.logFolder() + QStringLiteral("video")).entryList({QStringLiteral("V1_*")}).isEmpty());
    EXPECT_EQ(QFileInfo(held1).size(), headersOnly().size());

    CameraSlot &cam = f.cameras().slot(0);
    ASSERT_TRUE(cam.isManualRecording());
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString file = cam.capture().capFilename();
            return file.startsWith(f.logFolder() + QStringLiteral("video/V0_")) && file != kept &&
                   cameraRows(f.folders().database(), "M").last() == QStringList{"0", "M", file};
        },
        5000))
        << "the first storage pass comes right after the camera start";
}

}  // namespace vc
