#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "camera/capture/audio_source.h"
#include "camera/capture/capture_control.h"
#include "camera/capture/device_inputs.h"
#include "camera/capture/device_list.h"
#include "capture_test_support.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace vc {

TEST(SourcesList, KeepsNameUrlLinesInOrderAndSkipsTheRest) {
    const auto entries = parseSourcesList(QStringLiteral(
        "# cameras of the yard\r\n"
        "Gate=rtsp://10.0.0.5/stream1\r\n"
        "\r\n"
        "   \n"
        "no equals sign\n"
        "=nameless\n"
        "Empty=\n"
        "Demo=synthetic:size=320x240&fps=10\n"
        "Tone=synthetic-audio:freq=440\n"
        "Query=http://cam/video.cgi?a=1&b=2\n"));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].first, "Gate");
    EXPECT_EQ(entries[0].second, "rtsp://10.0.0.5/stream1");
    EXPECT_EQ(entries[1].second, "synthetic:size=320x240&fps=10");
    EXPECT_EQ(entries[2].first, "Tone");
    EXPECT_EQ(entries[3].second, "http://cam/video.cgi?a=1&b=2");  // only the first "=" splits
}

TEST(DeviceList, SourcesFollowTheDevicesAndToneSourcesAreAudio) {
    test::ProfileFolder profile({QStringLiteral("Yard=synthetic:"), QStringLiteral("Beep=synthetic-audio:"),
                                 QStringLiteral("Clip=/tmp/clip.avi"), QStringLiteral("Gate=rtsp://10.0.0.5/")});
    QTemporaryDir noDevices;
    const CaptureDeviceList list = listCaptureDevices(profile.path(), noDevices.path());
    ASSERT_EQ(list.video.size(), 3);
    EXPECT_EQ(list.video[0].name, "Yard");
    EXPECT_EQ(list.video[0].kind, SourceKind::Synthetic);
    EXPECT_EQ(list.video[1].kind, SourceKind::Url);
    EXPECT_EQ(list.video[2].kind, SourceKind::Url);
    EXPECT_EQ(list.video[0].inputs.size(), 1);
    ASSERT_FALSE(list.audio.isEmpty());
    EXPECT_EQ(list.audio.last().name, "Beep");
    EXPECT_EQ(list.audio.last().kind, SourceKind::SyntheticAudio);
}

TEST(DeviceList, V4l2EnumerationSkipsWhatIsNotACaptureNode) {
    // This machine has no V4L2 devices; /dev gives an empty list and so do files that
    // merely look like nodes.
    EXPECT_TRUE(listV4l2Devices(QStringLiteral("/dev")).isEmpty());
    QTemporaryDir dir;
    QFile fake(dir.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    EXPECT_TRUE(listV4l2Devices(dir.path()).isEmpty());
    EXPECT_TRUE(listV4l2Devices(QStringLiteral("/nonexistent")).isEmpty());
}

TEST(DeviceInputs, LoadedOnFirstUseTheyOpenVideoAndSoundDevices) {
    QString error;
    ASSERT_TRUE(loadDeviceInputs(&error)) << error.toStdString();
    for (const char *input : {"video4linux2", "alsa", "pulse"})
        EXPECT_NE(av_find_input_format(input), nullptr) << input;
    // A sound device ALSA does not know is refused by ALSA itself, in its own words.
    CaptureDevice device;
    device.kind = SourceKind::AlsaOrPulse;
    device.ffmpegFormat = QStringLiteral("alsa");
    device.url = QStringLiteral("vigilcore_no_such_device");
    const auto source = makeAudioSource(device, QStringLiteral("test:sound"));
    EXPECT_FALSE(source->open(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DeviceList, CatalogueListsDevicesInputsAndCodecsByPosition) {
    test::ProfileFolder profile({QStringLiteral("Yard=synthetic:")});
    const DeviceCatalogue &devices = profile.devices();
    CaptureControl control(QStringLiteral("V0"), devices);
    EXPECT_EQ(control.objectName(), "V0");
    ASSERT_EQ(devices.videoDeviceCount(), 1);
    EXPECT_EQ(devices.videoDeviceName(0), "Yard");
    EXPECT_EQ(devices.videoDeviceName(5), "");
    EXPECT_EQ(devices.videoInputCount(control.choices.videoDeviceIndex), 0);  // no device chosen yet
    control.choices.videoDeviceIndex = 0;
    EXPECT_EQ(devices.videoInputCount(control.choices.videoDeviceIndex), 1);

    const QStringList video = videoCodecNames();
    ASSERT_GE(video.size(), 3);
    EXPECT_EQ(video.first(), "XviD MPEG-4 Codec");
    EXPECT_EQ(video[1], "Motion JPEG");
    EXPECT_EQ(video.last(), "Uncompressed");
    EXPECT_EQ(videoCodecCount(), video.size());
    EXPECT_EQ(videoCodecName(1), "Motion JPEG");
    EXPECT_EQ(audioCodecNames().first(), "PCM");
}

}  // namespace vc
