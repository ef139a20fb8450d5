// A camera keeps its source when devices come and go: V_NAME (the /dev/v4l/by-id link or
// the sources.lst name) wins over the position V_DEV, a moved source is followed and
// logged, a vanished one fails the load instead of showing another camera's picture, and a
// source that profiles hold cannot be removed from under them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "camera/camera_slots.h"
#include "camera/source_names.h"
#include "settings/text_encoding.h"
#include "support/station_fixture.h"

namespace vc {

using testing::StationFixture;
using testing::liveProfile;
using testing::quickCamera;

// A fake device tree is built in a temporary directory: two empty node files and a by-id directory
// holding one symlink to video2.
TEST(SourceNames, AV4l2NodeIsNamedByItsByIdLinkAndByItsPathWithoutOne) {
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath(QStringLiteral("v4l/by-id"));
    QFile(root.filePath(QStringLiteral("video0"))).open(QIODevice::WriteOnly);
    QFile(root.filePath(QStringLiteral("video2"))).open(QIODevice::WriteOnly);
    const QString link = root.filePath(QStringLiteral("v4l/by-id/usb-Acme_Cam_1234-video-index0"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("video2")), link));
    const QString byId = root.filePath(QStringLiteral("v4l/by-id"));
    // A node with a link in the by-id directory is named by the link's path.
    EXPECT_EQ(stableNameOfNode(root.filePath(QStringLiteral("video2")), byId), link);
    // A node without a link keeps its own path, and so does any node when the by-id directory does
    // not exist.
    EXPECT_EQ(stableNameOfNode(root.filePath(QStringLiteral("video0")), byId), root.filePath(QStringLiteral("video0")));
    EXPECT_EQ(stableNameOfNode(root.filePath(QStringLiteral("video0")), root.filePath(QStringLiteral("nothing"))),
              root.filePath(QStringLiteral("video0")));
}

TEST(SourceNames, ApplyProfileFollowsTheNameWhenThePositionDisagrees) {
    // Each case writes profile 0 with a V_NAME and a V_DEV, starts the cameras, and checks four
    // things: whether slot 0 connects, which device it uses, V_DEV in the file afterwards, and
    // which of the two log lines appeared.
    const struct {
        const char *what;
        const char *vname;
        int vdev;
        bool applies;
        int device;       // the device the camera connects to
        QString fileVdev;  // V_DEV in the file afterwards
        const char *logKey;  // the line logged, or none
    } cases[] = {
        {"no name: the position", "", 1, true, 1, QStringLiteral("1"), nullptr},
        {"name and position agree", "Test camera 1", 1, true, 1, QStringLiteral("1"), nullptr},
        {"the source moved", "Test camera 2", 0, true, 2, QStringLiteral("2"), "log_cam_source_moved"},
        {"the source is gone", "Test camera 9", 0, false, -1, QStringLiteral("0"), "log_cam_source_gone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases expect "Test camera 1" and "Test camera 2" to be found among these three
        // cameras, and "Test camera 9" not to be.
        StationFixture f({quickCamera(), quickCamera(), quickCamera()});
        // An empty vname writes "V_NAME=" with no value, which the first case expects to fall back
        // to V_DEV.
        f.writeProfile(0, liveProfile(c.vdev, QStringLiteral("V_NAME=%1\r\n").arg(QLatin1String(c.vname))));
        f.startCameras();
        CameraSlots &cams = f.cameras();
        EXPECT_EQ(cams.slot(0).capture().isConnected(), c.applies);
        if (c.applies) {
            EXPECT_EQ(cams.slot(0).capture().choices.videoDeviceIndex, c.device);
        }
        // The profile is read back from disk. V_DEV is rewritten to the followed position (0
        // becomes 2 when moved) and left at 0 when the source is gone.
        QFile file(cams.profilePath(0));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ValueList stored;
        // The file's bytes are decoded to text before being parsed as key=value lines.
        stored.setText(decodeStoredText(file.readAll()));
        EXPECT_EQ(stored.value(QStringLiteral("V_DEV")), c.fileVdev);
        const QStringList lines = f.texts();
        // For each key, a line counts as logged only if it appears exactly once. It must be logged
        // exactly when it is the case's logKey.
        for (const char *key : {"log_cam_source_moved", "log_cam_source_gone"}) {
            const bool logged = lines.filter(f.msg(key)).size() == 1;
            EXPECT_EQ(logged, c.logKey && QLatin1String(key) == QLatin1String(c.logKey)) << key;
        }
        if (!c.applies)
            EXPECT_FALSE(lines.filter(f.msg("log_cam_ini_fail") + QStringLiteral("0 <") + f.msg("msg_prof_ld_err")).isEmpty());
    }
}

TEST(SourceNames, ASourceIsHeldByTheProfilesThatNameItOrWouldMoveWithoutIt) {
    StationFixture f({quickCamera(), quickCamera(), quickCamera()});
    f.writeProfile(0, liveProfile(1, QStringLiteral("V_NAME=Test camera 1\r\n")));
    f.writeProfile(1, QStringLiteral("TITLE=Old\r\nV_DEV=2\r\n"));  // no name: it would move up
    f.writeProfile(2, QStringLiteral("TITLE=Before\r\nV_DEV=0\r\n"));
    f.writeProfile(3, liveProfile(2, QStringLiteral("V_NAME=Test camera 2\r\n")));
    f.startCameras();
    // Source 1 is held by profile 0, which names it, and by profile 1, which has no name and would
    // move from 2 to 1 without it. Source 2 is held by profile 1 through its position and by
    // profile 3 through its name. Profile 2 sits at 0, and no profile holds source 7.
    EXPECT_EQ(f.cameras().profilesHeldBySource(1), (QList<int>{0, 1}));
    EXPECT_EQ(f.cameras().profilesHeldBySource(2), (QList<int>{1, 3}));
    EXPECT_EQ(f.cameras().profilesHeldBySource(7), QList<int>{});
}

TEST(SourceNames, EncoderQualityComesFromTheProfile) {
    const struct {
        const char *value;
        int quality;
    } cases[] = {{"", 75}, {"40", 40}, {"abc", 75}, {"500", 100}, {"0", 1}};
    StationFixture f({quickCamera()});
    f.startCameras();
    for (const auto &c : cases) {
        f.writeProfile(0, liveProfile(0, QStringLiteral("V_QUALITY=%1\r\n").arg(QLatin1String(c.value))));
        // The profile is rewritten and applied again on the running camera for each value, so each
        // case reads only its own V_QUALITY.
        ASSERT_TRUE(f.cameras().applyProfile(0, f.cameras().profilePath(0))) << c.value;
        EXPECT_EQ(f.cameras().slot(0).capture().choices.encoderQuality, c.quality) << c.value;
    }
}

}  // namespace vc
