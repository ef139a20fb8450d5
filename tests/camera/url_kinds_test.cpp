/*
 * Checks, for each kind of source address, that the capture code's separate decisions agree with
 * one another. Those decisions are the catalogue's device kind and list, the URL classifier, the
 * class the source factory builds, the reconnect back-off and the size rules. A fixed table of
 * expected answers drives the main test. It writes every address into one sources list, lists the
 * devices with an empty device folder, then walks the table row by row. openerOf turns a built
 * source back into a table value by its dynamic class. Two smaller tests cover a scanned node
 * outside /dev, a sound device and the longest back-off per kind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "camera/capture/capture_control.h"
#include "camera/capture/device_list.h"
#include "camera/capture/ffmpeg_source.h"
#include "camera/capture/source_factory.h"
#include "camera/capture/synthetic_source.h"
#include "camera/capture/url_kinds.h"
#include "capture_test_support.h"

namespace vc {

namespace {

// What each room must decide for one address, written out here rather than read from the
// table, so a changed row shows as a failing case.
struct AddressCase {
    // The address exactly as it follows "name=" in the sources list.
    const char *url;
    UrlKind kind;
    // The SourceKind the catalogue must give the listed device.
    SourceKind listKind;
    // The class the factory must build; AudioOnly means it builds nothing, and also that the
    // device must appear in the audio list.
    SourceOpener opener;
    int firstBackOffMs;  // 0: no video source, no reconnect
    // OwnSize sources report a fixed size; AddressOrRequested ones offer video formats and take a
    // size= from the address when one is there; Requested ones use the size asked for.
    SizeRule size;
};

// Expected first back-off in milliseconds: 250 for network streams, 1000 for files, devices and
// synthetic sources.
constexpr int kNetwork = 250, kCalm = 1000;

const AddressCase kCases[] = {
    {"rtsp://admin:pw@10.0.0.5/live", UrlKind::Rtsp, SourceKind::Url, SourceOpener::FfmpegNetwork, kNetwork, SizeRule::OwnSize},
    {"RTSPS://cam/live", UrlKind::Rtsp, SourceKind::Url, SourceOpener::FfmpegNetwork, kNetwork, SizeRule::OwnSize},
    {"http://cam/video.cgi?a=1&b=2", UrlKind::Http, SourceKind::Url, SourceOpener::FfmpegNetwork, kNetwork, SizeRule::OwnSize},
    {"https://cam/video.mjpg", UrlKind::Http, SourceKind::Url, SourceOpener::FfmpegNetwork, kNetwork, SizeRule::OwnSize},
    {"udp://239.0.0.1:5000", UrlKind::OtherStream, SourceKind::Url, SourceOpener::FfmpegNetwork, kNetwork, SizeRule::OwnSize},
    {"rtmp://server/live", UrlKind::OtherStream, SourceKind::Url, SourceOpener::FfmpegNetwork, kNetwork, SizeRule::OwnSize},
    {"/videos/door.avi", UrlKind::File, SourceKind::Url, SourceOpener::FfmpegFile, kCalm, SizeRule::OwnSize},
    {"file:///videos/door.avi", UrlKind::File, SourceKind::Url, SourceOpener::FfmpegFile, kCalm, SizeRule::OwnSize},
    {"concat:/a.avi|/b.avi", UrlKind::File, SourceKind::Url, SourceOpener::FfmpegFile, kCalm, SizeRule::OwnSize},
    {"/dev/video7", UrlKind::V4l2Device, SourceKind::V4l2, SourceOpener::FfmpegDevice, kCalm, SizeRule::Requested},
    {"synthetic:size=160x120&fps=5", UrlKind::Synthetic, SourceKind::Synthetic, SourceOpener::Synthetic, kCalm,
     SizeRule::AddressOrRequested},
    {"synthetic:", UrlKind::Synthetic, SourceKind::Synthetic, SourceOpener::Synthetic, kCalm, SizeRule::AddressOrRequested},
    {"synthetic-audio:freq=440", UrlKind::SyntheticAudio, SourceKind::SyntheticAudio, SourceOpener::AudioOnly, 0,
     SizeRule::Requested},
};

// The opener the factory's source shows by its class.
SourceOpener openerOf(const VideoSource *source) {
    // A null source is what the factory gives for audio-only devices, so it maps to the AudioOnly
    // row value.
    if (!source) return SourceOpener::AudioOnly;
    if (dynamic_cast<const SyntheticSource *>(source)) return SourceOpener::Synthetic;
    const auto *ffmpeg = dynamic_cast<const FfmpegSource *>(source);
    // An unknown class fails the current test and still returns a value, so the caller's
    // comparison runs instead of crashing.
    EXPECT_NE(ffmpeg, nullptr) << "a source class the table does not name";
    if (!ffmpeg) return SourceOpener::AudioOnly;
    switch (ffmpeg->kind()) {
    case FfmpegSource::Kind::Network: return SourceOpener::FfmpegNetwork;
    case FfmpegSource::Kind::File: return SourceOpener::FfmpegFile;
    // V4l2 leaves the switch and reaches the FfmpegDevice return below.
    case FfmpegSource::Kind::V4l2: break;
    }
    return SourceOpener::FfmpegDevice;
}

// Searches the video list first, then the audio list, and returns the first device with that name,
// or nullptr. The pointer points into the list, which must outlive it.
const CaptureDevice *listed(const CaptureDeviceList &list, const QString &name) {
    for (const QList<CaptureDevice> *devices : {&list.video, &list.audio})
        for (const CaptureDevice &device : *devices)
            if (device.name == name) return &device;
    return nullptr;
}

// True only if the name is among the audio devices; video devices do not count.
bool inAudioList(const CaptureDeviceList &list, const QString &name) {
    return std::any_of(list.audio.begin(), list.audio.end(), [&](const CaptureDevice &d) { return d.name == name; });
}

// Row index to device name, for example 3 gives "cam3".
QString nameOf(int index) { return QStringLiteral("cam%1").arg(index); }

}  // namespace

// One sources.lst with every address: the catalogue, the factory, the reconnect back-off
// and the size rules each decide on their own and must all agree with the case.
TEST(UrlKinds, CatalogueFactoryBackOffAndSizeRulesAgreeForEveryAddress) {
    QStringList lines;
    for (int i = 0; i < int(std::size(kCases)); ++i) lines << nameOf(i) + u'=' + QLatin1String(kCases[i].url);
    test::ProfileFolder profile(lines);
    // An empty folder as the device folder, so the list holds only the entries from the sources
    // list.
    const QTemporaryDir noDevices;
    const CaptureDeviceList list = listCaptureDevices(profile.path(), noDevices.path());

    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const AddressCase &c = kCases[i];
        const QString url = QLatin1String(c.url);
        SCOPED_TRACE(c.url);
        const CaptureDevice *device = listed(list, nameOf(i));
        ASSERT_NE(device, nullptr);
        // The catalogue: the device's kind and its list.
        EXPECT_EQ(device->kind, c.listKind);
        EXPECT_EQ(inAudioList(list, nameOf(i)), c.opener == SourceOpener::AudioOnly);
        // The classifier is asked twice: once with the listed device and once with the bare
        // address string, and both must agree.
        EXPECT_EQ(urlKindOf(*device), c.kind);
        EXPECT_EQ(urlKindOf(url), c.kind);
        // The row found for a kind must carry that same kind, which catches a row filed under the
        // wrong key.
        EXPECT_EQ(urlKindRow(c.kind).kind, c.kind);
        // The factory.
        const std::unique_ptr<VideoSource> source = makeVideoSource(*device, 0, QSize(320, 240));
        EXPECT_EQ(openerOf(source.get()), c.opener);
        // For Url and V4l2 devices the source must be an FfmpegSource. The reference dynamic_cast
        // throws std::bad_cast if it is not. Its kind must match what kindOfUrl derives from the
        // bare address.
        if (c.listKind == SourceKind::Url || c.listKind == SourceKind::V4l2)
            EXPECT_EQ(FfmpegSource::kindOfUrl(url), dynamic_cast<const FfmpegSource &>(*source).kind());
        // Audio-only rows stop here: without a source there is no back-off or size to check, which
        // is why their firstBackOffMs is 0.
        if (!source) continue;
        // The reconnect back-off.
        EXPECT_EQ(reconnectBackOff(urlKindOf(*device)).first.count(), c.firstBackOffMs);
        // The size rules: the source's own, and the size a control reports before it connects.
        EXPECT_EQ(urlKindRow(urlKindOf(*device)).sizeRule, c.size);
        // Only OwnSize sources report a fixed size.
        EXPECT_EQ(source->fixedSize(), c.size == SizeRule::OwnSize);
        const DeviceCatalogue &catalogue = profile.devices();
        const int index = test::videoIndex(catalogue, nameOf(i));
        ASSERT_GE(index, 0);
        // Only synthetic (AddressOrRequested) devices offer a list of video formats.
        EXPECT_EQ(catalogue.supportedVideoFormats(index).isEmpty(), c.size != SizeRule::AddressOrRequested);
        CaptureControl control(QStringLiteral("V1"), catalogue);
        control.choices.videoDeviceIndex = index;
        // 320x240 must be accepted for every video kind, even one that keeps its own size.
        ASSERT_TRUE(control.setVideoFormat(320, 240));
        // Only "synthetic:size=160x120&fps=5" qualifies, so it reports 160x120; "synthetic:" has
        // no size= and falls back to the requested 320x240.
        const bool sizeInAddress = url.contains(QLatin1String("size=")) && c.size == SizeRule::AddressOrRequested;
        EXPECT_EQ(control.videoFormat(), sizeInAddress ? QSize(160, 120) : QSize(320, 240));
    }
}

// A scanned V4L2 node keeps its kind whatever its path: the test and hot-plug folders are
// not under /dev.
TEST(UrlKinds, AScannedDeviceIsADeviceWhereverItsNodeLies) {
    // A node under a temporary folder, with the V4l2 kind that scanning gives it, must still count
    // as a device and not as a file.
    CaptureDevice node;
    node.url = QStringLiteral("/tmp/devices/video0");
    node.kind = SourceKind::V4l2;
    EXPECT_EQ(urlKindOf(node), UrlKind::V4l2Device);
    EXPECT_EQ(openerOf(makeVideoSource(node, 0, QSize(640, 480)).get()), SourceOpener::FfmpegDevice);
    // Devices share the calm 30-second longest back-off with files.
    EXPECT_EQ(reconnectBackOff(urlKindOf(node)).longest.count(), 30000);
    CaptureDevice sound;
    sound.url = QStringLiteral("hw:0");
    sound.kind = SourceKind::AlsaOrPulse;
    EXPECT_EQ(urlKindOf(sound), UrlKind::SoundDevice);
    // A sound device gets no video source at all.
    EXPECT_EQ(makeVideoSource(sound, 0, QSize(640, 480)), nullptr);
}

TEST(UrlKinds, NetworkCamerasAreTriedAgainWithinTwoSecondsOthersCalmly) {
    for (const UrlKind kind : {UrlKind::Rtsp, UrlKind::Http, UrlKind::OtherStream})
        EXPECT_EQ(reconnectBackOff(kind).longest.count(), 1500) << urlKindRow(kind).name;
    for (const UrlKind kind : {UrlKind::File, UrlKind::V4l2Device, UrlKind::Synthetic})
        EXPECT_EQ(reconnectBackOff(kind).longest.count(), 30000) << urlKindRow(kind).name;
}

}  // namespace vc
