/*
 * Tests CameraProfile's keys, its typed readers and writers, and readProfileFile. Keys map to
 * stored names, and readers interpret stored texts by kind. Required readers throw ProfileError
 * where plain readers fall back, and values() renders the entries as text.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "camera/camera_profile.h"

namespace vc {
namespace {

TEST(CameraProfile, KeysSpellTheStoredNames) {
    EXPECT_EQ(profileKeys::MotionSensitivity.name(), QStringLiteral("M_SEN"));
    // Indexed keys put their index into the name: MaskLeft[0] is A0_X and MaskHeight[9] is A9_H.
    EXPECT_EQ(profileKeys::MaskLeft[0].name(), QStringLiteral("A0_X"));
    EXPECT_EQ(profileKeys::MaskHeight[9].name(), QStringLiteral("A9_H"));
    EXPECT_EQ(profileKeys::VideoWidth.name(), QStringLiteral("Video_Width"));
}

// What each reader makes of a stored text: flags are on only for "True"; a required value
// that is not there or unreadable refuses the profile; a number with a fallback takes it.
TEST(CameraProfile, ReadsStoredTextsByKind) {
    struct Case {
        const char *stored;  // null: the key is absent
        bool flag;
        int requiredFlag;    // 0, 1, or -1 for refused
        int number;          // with fallback 7
        bool requiredNumberRefused;
    } cases[] = {
        {"True", true, 1, 7, true},
        {"False", false, 0, 7, true},
        {nullptr, false, 0, 7, true},
        {"true", false, -1, 7, true},
        {" 12 ", false, -1, 12, false},
        {"-3", false, -1, -3, false},
        {"12x", false, -1, 7, true},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh profile, so an absent key really is absent.
        CameraProfile p;
        if (c.stored) {
            // The same text goes under a flag key and a number key, so one row checks both
            // readers.
            p.setText(profileKeys::Armed, QLatin1String(c.stored));
            p.setText(profileKeys::MotionSensitivity, QLatin1String(c.stored));
        }
        const char *label = c.stored ? c.stored : "(absent)";
        EXPECT_EQ(p.get(profileKeys::Armed), c.flag) << label;
        if (c.requiredFlag < 0)
            EXPECT_THROW(p.required(profileKeys::Armed), ProfileError) << label;
        else
            EXPECT_EQ(p.required(profileKeys::Armed), c.requiredFlag == 1) << label;
        // The number reader trims spaces, so " 12 " reads 12, but a trailing letter as in "12x"
        // makes it fall back to 7.
        EXPECT_EQ(p.get(profileKeys::MotionSensitivity, 7), c.number) << label;
        if (c.requiredNumberRefused)
            EXPECT_THROW(p.required(profileKeys::MotionSensitivity), ProfileError) << label;
        else
            EXPECT_EQ(p.required(profileKeys::MotionSensitivity), c.number) << label;
    }
}

TEST(CameraProfile, WritesTheTextsThePageAlwaysWrote) {
    CameraProfile p;
    p.set(profileKeys::Title, QStringLiteral("Gate"));
    p.set(profileKeys::FtpAppend, false);
    p.set(profileKeys::MaskTop[2], 40);
    // Entries come out in the order they were set, each ended by CRLF, with false written as
    // False.
    EXPECT_EQ(p.values().text(), QStringLiteral("TITLE=Gate\r\nFTP_APPEND=False\r\nA2_Y=40\r\n"));
}

TEST(CameraProfile, ReadsAFileAsItStands) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cam3.prf"));
    CameraProfile p;
    // Reading a file that does not exist yet reports false.
    EXPECT_FALSE(readProfileFile(path, p));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The title's bytes are UTF-8, and the read must give back the two-byte character as one.
    f.write("TITLE=T\xc3\xbcr\r\nV_DEV=2\r\n");
    f.close();
    ASSERT_TRUE(readProfileFile(path, p));
    EXPECT_EQ(p.get(profileKeys::Title), QStringLiteral("Tür"));
    EXPECT_EQ(p.get(profileKeys::VideoDevice, -1), 2);
}

}  // namespace
}  // namespace vc
