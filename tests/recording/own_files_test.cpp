#include <gtest/gtest.h>

#include "recording/own_files.h"

namespace vc {

// Only the station's own recordings (either container) and stills may be deleted; a row of
// the event database naming anything else is left alone.
TEST(OwnFiles, OnlyTheStationsRecordingsAndStillsAreItsOwn) {
    struct Case {
        const char *path;
        bool own;
    };
    const Case cases[] = {
        {"/e/VCLog/video/V1_060102_090000.avi", true},
        {"/e/VCLog/video/V1_060102_090000.mp4", true},
        {"/e/VCLog/video/V15_060102_090000_2.mp4", true},
        {"/e/VCLog/frame/V1_060102_090000.jpg", true},
        {"/e/VCLog/video/V1_060102_090000.MP4", false},  // the station writes lower case
        {"/e/VCLog/video/V1_060102_090000.mp4.sh", false},
        {"/e/VCLog/video/V1_060102_090000.mkv", false},
        {"/e/VCLog/frame/V1_060102_090000.mp4", false},
        {"/e/VCLog/video/V1_060102_090000.jpg", false},
        {"/e/VCLog/video/notes.mp4", false},
        {"/e/VCLog/video/../../etc/video/V1_1.mp4", false},
        {"e/VCLog/video/V1_1.mp4", false},
        {"/e/VCLog/~V1.mp4", false},
        {"/e/VCLog/video/V123_1.mp4", false},
    };
    for (const Case &c : cases) EXPECT_EQ(isStationEventFile(QString::fromLatin1(c.path)), c.own) << c.path;
}

}  // namespace vc
