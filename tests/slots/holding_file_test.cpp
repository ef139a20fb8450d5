// The holding file "~V<n>.avi" ("~V<n>.mp4"): what a crash or the first stretch of a recording left in it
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

// Three Motion JPEG pictures written by the ffmpeg program into `name` with `options`.
QByteArray threePicturesFile(const QString &name, const QStringList &options) {
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QProcess::execute(QStringLiteral("ffmpeg"),
                      QStringList{QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-f"),
                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc=size=160x120:rate=10"), QStringLiteral("-frames:v"),
                                  QStringLiteral("3"), QStringLiteral("-c:v"), QStringLiteral("mjpeg")} +
                          options + QStringList{file});
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small recording of three pictures, as FFmpeg's AVI muxer writes it.
const QByteArray &threePictures() {
    static const QByteArray bytes = threePicturesFile(QStringLiteral("three.avi"), {});
    return bytes;
}

// The same in a fragmented MP4, as the capture writes it (an empty moov, then fragments).
const QByteArray &threePicturesMp4() {
    static const QByteArray bytes =
        threePicturesFile(QStringLiteral("three.mp4"), {QStringLiteral("-movflags"),
                                                        QStringLiteral("frag_keyframe+empty_moov+default_base_moof")});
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

TEST(HoldingFile, TellsAnMp4WithPicturesFromOneWithout) {
    const QByteArray &mp4 = threePicturesMp4();
    ASSERT_FALSE(mp4.isEmpty()) << "ffmpeg made no test file";
    const qsizetype moof = mp4.indexOf("moof");
    const qsizetype mdat = mp4.indexOf("mdat");
    ASSERT_GT(moof, 4);
    ASSERT_GT(mdat, moof);
    auto box = [](const char *type, const QByteArray &data) {
        char size[4];
        qToBigEndian<quint32>(quint32(data.size() + 8), size);
        return QByteArray(size, 4) + QByteArray(type, 4) + data;
    };
    const QByteArray head = mp4.left(moof - 4);  // ftyp and the empty moov
    const struct {
        const char *what;
        QByteArray bytes;
        bool pictures;
    } cases[] = {
        {"a complete recording", mp4, true},
        {"cut before its first fragment", head, false},
        {"cut inside its first fragment's header", mp4.left(moof + 20), false},
        {"cut inside its first media data", mp4.left(mdat + 100), true},
        {"an empty media data box", head + box("mdat", {}), false},
        {"a box claiming less than its header", head + QByteArray("\0\0\0\4mdat", 8) + QByteArray(64, 'x'), false},
        {"not an MP4 file", box("junk", QByteArray(64, 'x')) + box("mdat", QByteArray(64, 'x')), false},
        {"empty", QByteArray(), false},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("~V0.mp4"));
        write(file, c.bytes);
        EXPECT_EQ(mp4HoldsPictures(file), c.pictures);
        EXPECT_EQ(recordingHoldsPictures(file), c.pictures) << "chosen by the suffix";
    }
    EXPECT_FALSE(mp4HoldsPictures(dir.filePath(QStringLiteral("missing.mp4"))));
}

TEST(HoldingFile, AKeptFileNeverTakesTheNameOfARecording) {
    QTemporaryDir dir;
    const QString video = dir.path() + u'/';
    const QDateTime when(QDate(2006, 1, 2), QTime(8, 59, 58));
    const auto avi = RecordingContainer::Avi, mp4 = RecordingContainer::Mp4;
    EXPECT_EQ(unusedRecordingName(video, QStringLiteral("V3"), when, avi), video + QStringLiteral("V3_060102_085958.avi"));
    write(video + QStringLiteral("V3_060102_085958.avi"), "taken");
    write(video + QStringLiteral("V3_060102_085958_2.avi"), "taken");
    EXPECT_EQ(unusedRecordingName(video, QStringLiteral("V3"), when, avi), video + QStringLiteral("V3_060102_085958_3.avi"));
    EXPECT_EQ(unusedRecordingName(video, QStringLiteral("V3"), when, mp4), video + QStringLiteral("V3_060102_085958.mp4"));
    write(video + QStringLiteral("V3_060102_085958.mp4"), "taken");
    EXPECT_EQ(unusedRecordingName(video, QStringLiteral("V3"), when, mp4), video + QStringLiteral("V3_060102_085958_2.mp4"));
}

// After a crash: camera 0 (recording with its profile) left pictures in its holding file,
// camera 1 left a file cut before any picture, camera 2 (an AVI camera now) an MP4 with
// pictures. At the camera start camera 0's and 2's become dated recordings with their rows,
// named for their last write, each in its own container; camera 1's is left alone. The
// first storage pass then moves camera 0's new recording onto a dated file at once.
TEST(HoldingFile, PicturesLeftInAHoldingFileAreKeptWithTheirRowAtTheCameraStart) {
    StationFixture f{{quickCamera(), quickCamera(), quickCamera()}};
    f.writeProfile(0, liveProfile(0, QStringLiteral("RECORD=True\r\n")));
    f.writeProfile(1, liveProfile(1));
    f.writeProfile(2, liveProfile(2));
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
    const QString held2 = f.logFolder() + QStringLiteral("~V2.mp4");
    write(held2, threePicturesMp4());
    {
        QFile f2(held2);
        ASSERT_TRUE(f2.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f2.setFileTime(QDateTime(QDate(2006, 1, 2), QTime(9, 1, 2)), QFileDevice::FileModificationTime));
    }

    f.station->startCamerasNow();
    const QString kept2 = f.logFolder() + QStringLiteral("video/V2_060102_090102.mp4");
    EXPECT_TRUE(QFileInfo::exists(kept2));
    EXPECT_FALSE(QFileInfo::exists(held2));
    EXPECT_TRUE(f.texts().contains(f.msg("log_holding_kept") + "2" + f.msg("log_cap_end_file") + kept2));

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
