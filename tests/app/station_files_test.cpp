// The station's files are its own: whatever umask it starts with, what it creates is
// readable by its user alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include "alarm/motion_alarm.h"
#include "recording/recording_control.h"
#include "support/station_fixture.h"
#include "support/wait.h"

using vc::testing::StationFixture;
using vc::testing::waitUntil;

namespace {

// Keeps only the permission bits, so 0600 means owner read and write. Returns -1 when stat fails,
// which matches no expected mode.
int modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

}  // namespace

TEST(StationFiles, CreatedForTheOwnerOnlyUnderAnOpenUmask) {
    // Under umask 022 a default file would be 0644 and a folder 0755, so the 0600 and 0700 below
    // can only come from the station. The old umask is restored after the block.
    const mode_t before = ::umask(022);
    {
        // The fixture lives inside this block, so it is torn down before the umask goes back.
        StationFixture f({vc::testing::quickCamera()});
        f.writeProfile(0, "TITLE=Door\r\nV_DEV=0\r\nV_PRT=0\r\nA_DEV=0\r\nA_PRT=0\r\nACTIVE=True\r\nM_SEN=12\r\n"
                          "VCODEC=Motion JPEG\r\nACODEC=PCM\r\n");
        f.startCameras();
        for (const char *key : {"CB_motion_capture", "CB_motion_rec", "CB_motion_mail"})
            f.settings().setValue(QLatin1String(key), QStringLiteral("True"));
        vc::CameraSlot &cam = f.cameras().slot(0);
        ASSERT_TRUE(waitUntil([&] { return !cam.capture().frameImage().isNull(); }, 10000));

        // With capture, recording and mail switched on, one motion alarm writes a video, a still
        // frame and the still's copy for mail.
        f.station->alarms().motionAlarm(0);
        const QString video = cam.capture().capFilename();
        const QString still = f.logFolder() + "frame/" + QFileInfo(video).completeBaseName() + ".jpg";
        const QString stillCopy = f.folders().emailCache() + QFileInfo(still).fileName();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(video).size() > 0 && QFile::exists(stillCopy); }, 10000));

        const std::pair<QString, int> expected[] = {
            {f.folders().database(), 0600}, {video, 0600},          {still, 0600},
            {stillCopy, 0600},              {f.logFolder() + "video", 0700}, {f.logFolder() + "frame", 0700},
            {f.folders().emailCache(), 0700}, {f.folders().ftpCache(), 0700}};
        for (const auto &[path, mode] : expected) EXPECT_EQ(modeOf(path), mode) << path.toStdString();
    }
    ::umask(before);
}
