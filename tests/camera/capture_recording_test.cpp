/*
 * Records from synthetic cameras through CaptureControl and checks the resulting files with
 * test::probe, which reports codec, tag, size, frame counts and sound. The local Camera connects a
 * control and waits for its first decoded picture. The tests then set choices and a file name and
 * call startCapture, pause, resume and stop; finish() disconnects so the worker closes the files
 * before they are probed. Frame counts are judged against 25 pictures a second with expectAbout's
 * tolerance.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include "capture_test_support.h"

namespace vc {

using test::probe;
using test::waitFor;

namespace {

// A connected control on one synthetic camera (and a tone when `audio`).
struct Camera {
    // The profile lists the camera and a 500 Hz synthetic tone; the tone only matters when audio
    // is on.
    explicit Camera(const QString &url, bool audio = false)
        : profile({QStringLiteral("Cam=") + url, QStringLiteral("Beep=synthetic-audio:freq=500")}),
          control(QStringLiteral("V1"), profile.devices()) {
        control.choices.videoDeviceIndex = 0;
        if (audio) {
            control.choices.captureAudio = true;
            control.choices.audioDeviceIndex = profile.devices().audioDeviceCount() - 1;
            control.choices.audioCodecIndex = 0;
        }
        control.setConnected(true);
        // The wait's result is not asserted; it only gives the worker up to 5 s to deliver a first
        // picture.
        waitFor([&] { return control.captureStats().framesDecoded > 0; }, 5000);
    }
    QString file(const QString &name) const { return profile.file(name); }
    // Files are complete once the worker has closed them: a disconnect ends it.
    void finish() {
        control.setConnected(false);
        // The 300 ms pause gives the worker time to close the files.
        QTest::qWait(300);
    }
    test::ProfileFolder profile;
    CaptureControl control;
};

// Frames at 25 a second over `ms`, allowing for start-up and scheduling.
void expectAbout(int frames, int ms) {
    // For example, 2000 ms gives an expected 50, and 35 to 68 are accepted.
    const int expected = ms * 25 / 1000;
    EXPECT_GE(frames, expected * 7 / 10) << "expected about " << expected;
    EXPECT_LE(frames, expected * 13 / 10 + 3) << "expected about " << expected;
}

}  // namespace

struct CodecCase {
    const char *codecName;
    const char *probedCodec;
    const char *fourcc;
    // chosen is the container asked for and written the one the file ends up in; both default to
    // AVI.
    RecordingContainer chosen = RecordingContainer::Avi;
    RecordingContainer written = RecordingContainer::Avi;  // uncompressed pictures stay in AVI
};

class CaptureCodecs : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CaptureCodecs, RecordingIsAnAviOfThatCodecSizeAndLength) {
    const CodecCase c = GetParam();
    const int codec = test::codecIndex(QString::fromLatin1(c.codecName));
    // Codecs without an encoder are skipped, not failed.
    if (codec < 0) GTEST_SKIP() << c.codecName << " has no encoder here";
    Camera cam(QStringLiteral("synthetic:size=320x240&fps=25"));
    cam.control.choices.videoCodecIndex = codec;
    cam.control.choices.container = c.chosen;
    // The probed file carries the suffix of the container actually written, which for uncompressed
    // pictures asked into MP4 is AVI.
    const QString file = cam.file(QStringLiteral("rec") + containerSuffix(c.written));
    cam.control.setCapFilename(cam.file(QStringLiteral("rec") + containerSuffix(c.chosen)));
    // startCapture succeeds because the Camera constructor already connected.
    ASSERT_TRUE(cam.control.startCapture());
    EXPECT_TRUE(cam.control.isCapturing());
    QTest::qWait(2000);
    // Over 1000 bytes after 2 s shows that pictures reach the file while it is open.
    EXPECT_GT(cam.control.capFileSize(), 1000);
    cam.control.stopCapture();
    EXPECT_FALSE(cam.control.isCapturing());
    // Waits 200 ms so the last pictures are counted before the stats are read.
    const qint64 written = [&] { QTest::qWait(200); return cam.control.captureStats().framesWritten; }();
    cam.finish();

    // Probed after finish(), once the file is closed.
    const test::Probe p = probe(file);
    ASSERT_TRUE(p.ok) << p.errors.toStdString();
    EXPECT_EQ(p.videoCodec, c.probedCodec);
    EXPECT_EQ(p.videoTag, c.fourcc);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    // Each picture counted as written is in the file.
    EXPECT_EQ(p.framesRead, written);
    if (c.written == RecordingContainer::Avi)
        EXPECT_GE(p.framesHeader, p.framesRead) << "the index is complete (gaps count as empty frames)";
    expectAbout(p.framesRead, 2000);
    // No sound was asked for.
    EXPECT_TRUE(p.audioCodec.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Codecs, CaptureCodecs,
                         ::testing::Values(CodecCase{"XviD MPEG-4 Codec", "mpeg4", "XVID"},
                                           CodecCase{"Motion JPEG", "mjpeg", "MJPG"},
                                           CodecCase{"H.264", "h264", "H264"},
                                           CodecCase{"Uncompressed", "rawvideo", "I420"},
                                           CodecCase{"XviD MPEG-4 Codec", "mpeg4", "mp4v", RecordingContainer::Mp4,
                                                     RecordingContainer::Mp4},
                                           CodecCase{"Motion JPEG", "mjpeg", "mp4v", RecordingContainer::Mp4,
                                                     RecordingContainer::Mp4},
                                           CodecCase{"H.264", "h264", "avc1", RecordingContainer::Mp4,
                                                     RecordingContainer::Mp4},
                                           CodecCase{"Uncompressed", "rawvideo", "I420", RecordingContainer::Mp4,
                                                     RecordingContainer::Avi}));

// MP4 has no PCM: its sound is AAC then.
TEST(CaptureRecording, SoundIsInterleavedAsPcmOrMp3) {
    // Runs each container with each audio codec name; every run gets a fresh camera with sound on.
    for (const RecordingContainer container : {RecordingContainer::Avi, RecordingContainer::Mp4})
    for (const QString &audioCodec : audioCodecNames()) {
        SCOPED_TRACE(audioCodec.toStdString() + " in " + containerText(container).toStdString());
        Camera cam(QStringLiteral("synthetic:size=320x240&fps=25"), true);
        cam.control.choices.audioCodecIndex = audioCodecNames().indexOf(audioCodec);
        cam.control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("XviD MPEG-4 Codec"));
        cam.control.choices.container = container;
        const QString file = cam.file(QStringLiteral("sound") + containerSuffix(container));
        cam.control.setCapFilename(file);
        ASSERT_TRUE(cam.control.startCapture());
        QTest::qWait(2000);
        cam.control.stopCapture();
        cam.finish();
        const test::Probe p = probe(file);
        ASSERT_TRUE(p.ok) << p.errors.toStdString();
        const bool pcm = audioCodec == QLatin1String("PCM");
        // Any codec but PCM probes as mp3 in either container.
        EXPECT_EQ(p.audioCodec, !pcm ? "mp3" : container == RecordingContainer::Mp4 ? "aac" : "pcm_s16le");
        EXPECT_EQ(p.sampleRate, 16000);
        // The sound lasts as long as the pictures, framesRead / 25 seconds, within half a second:
        // for example, 50 frames allow 1.5 to 2.5 s.
        EXPECT_NEAR(p.audioSeconds, p.framesRead / 25.0, 0.5);
    }
}

TEST(CaptureRecording, PauseResumeAndSwitchingFiles) {
    Camera cam(QStringLiteral("synthetic:size=320x240&fps=25"));
    cam.control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("XviD MPEG-4 Codec"));
    // Without pre-event seconds, a file holds only what comes after its resume.
    cam.control.choices.preSeconds = 0;
    const QString holding = cam.file(QStringLiteral("~V1.avi")), a = cam.file(QStringLiteral("a.avi")),
                  b = cam.file(QStringLiteral("b.avi"));
    // The camera's usual set-up: a capture paused on its holding file.
    cam.control.setCapFilename(holding);
    ASSERT_TRUE(cam.control.startCapture());
    cam.control.pauseCapture();
    EXPECT_TRUE(cam.control.isCapturing());  // a paused capture stays set up
    // Half a second paused on the holding file before the first recording.
    QTest::qWait(500);

    // A recording: new name, resume; the name reads back.
    cam.control.setCapFilename(a);
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(a)) << "a name takes effect at the next resume";
    cam.control.resumeCapture();
    EXPECT_EQ(cam.control.capFilename(), a);
    QTest::qWait(1200);
    EXPECT_GT(cam.control.capFileSize(), 0);

    // A name set while running: the file goes on until the resume after the pause.
    cam.control.setCapFilename(b);
    QTest::qWait(400);
    cam.control.pauseCapture();
    EXPECT_EQ(cam.control.capFileSize(), 0) << "b has nothing yet";
    // Paused on a new name: a is complete at once.
    ASSERT_TRUE(waitFor([&] { return probe(a).framesHeader > 0; }, 3000));
    const test::Probe pa = probe(a);
    // a ran 1200 ms plus the 400 ms after b was named: 1600 ms, about 40 pictures.
    expectAbout(pa.framesRead, 1600);
    EXPECT_GE(pa.framesHeader, pa.framesRead);

    QTest::qWait(1000);  // paused: nothing is written
    cam.control.resumeCapture();
    QTest::qWait(800);
    cam.control.pauseCapture();
    QTest::qWait(1000);
    cam.control.resumeCapture();  // the same file goes on, without the paused second
    QTest::qWait(800);
    cam.control.stopCapture();
    cam.finish();
    const test::Probe pb = probe(b);
    ASSERT_TRUE(pb.ok);
    // b ran two spans of 800 ms; the paused second between them is not in it.
    expectAbout(pb.framesRead, 1600);
    EXPECT_GE(pb.framesHeader, pb.framesRead);
}

TEST(CaptureRecording, CameraJpegIsCopiedUntilAnOverlayChangesThePicture) {
    Camera cam(QStringLiteral("synthetic:size=320x240&fps=25&jpeg=1"));
    cam.control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("Motion JPEG"));
    const QString copied = cam.file(QStringLiteral("copy.avi")), drawn = cam.file(QStringLiteral("drawn.avi"));
    cam.control.setCapFilename(copied);
    ASSERT_TRUE(cam.control.startCapture());
    QTest::qWait(1500);
    cam.control.stopCapture();
    // The wait lets the stats settle after the stop.
    QTest::qWait(300);
    const CaptureStats afterCopy = cam.control.captureStats();
    EXPECT_GT(afterCopy.framesWritten, 20);
    EXPECT_EQ(afterCopy.framesCopied, afterCopy.framesWritten) << "every picture copied, none encoded";

    // From now on the picture differs from the camera's JPEG, so every picture must be encoded.
    cam.control.setTextOverlay(0, QStringLiteral("Gate"), 0, 0, QStringLiteral("Arial"), 9, 0xFFFFFF, 0x0000FF);
    cam.control.setCapFilename(drawn);
    ASSERT_TRUE(cam.control.startCapture());
    QTest::qWait(1500);
    cam.control.stopCapture();
    QTest::qWait(300);
    const CaptureStats afterDrawn = cam.control.captureStats();
    // The counters run on across captures, hence the comparison with afterCopy.
    EXPECT_GT(afterDrawn.framesWritten, afterCopy.framesWritten + 20);
    EXPECT_EQ(afterDrawn.framesCopied, afterCopy.framesCopied) << "an overlay needs encoding";
    cam.finish();

    for (const QString &file : {copied, drawn}) {
        const test::Probe p = probe(file);
        ASSERT_TRUE(p.ok) << p.errors.toStdString();
        EXPECT_EQ(p.videoCodec, "mjpeg");
        // Both files, copied and encoded, are Motion JPEG with a complete index.
        EXPECT_GE(p.framesHeader, p.framesRead);
    }
    // The overlay is in the recorded picture: red box (0x0000FF) in the corner.
    const QString png = cam.file(QStringLiteral("first.png"));
    // ffmpeg decodes only the first picture of the drawn file into a PNG, whose corner shows the
    // overlay box.
    QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                 QStringLiteral("-i"), drawn, QStringLiteral("-frames:v"),
                                                 QStringLiteral("1"), png});
    const QImage first(png);
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(qRed(first.pixel(1, 1)), 180);
    // Red high and green low at pixel (1, 1), allowing for JPEG loss.
    EXPECT_LT(qGreen(first.pixel(1, 1)), 90);
}

TEST(CaptureRecording, ResumeIntoANewFileBeginsWithThePreEventSeconds) {
    for (const bool jpegCamera : {true, false}) {
        SCOPED_TRACE(jpegCamera ? "JPEG camera" : "raw camera");
        Camera cam(QStringLiteral("synthetic:size=320x240&fps=25") + (jpegCamera ? QStringLiteral("&jpeg=1") : QString()));
        cam.control.choices.videoCodecIndex = test::codecIndex(QStringLiteral("XviD MPEG-4 Codec"));
        // Two seconds of pictures are held while paused, to begin the next file.
        cam.control.choices.preSeconds = 2;
        cam.control.setCapFilename(cam.file(QStringLiteral("~V1.avi")));
        ASSERT_TRUE(cam.control.startCapture());
        cam.control.pauseCapture();
        QTest::qWait(3500);  // longer than the buffer
        const QString event = cam.file(QStringLiteral("event.avi"));
        cam.control.setCapFilename(event);
        // Resuming into a new name starts that file with the buffered seconds.
        cam.control.resumeCapture();
        QTest::qWait(1000);
        cam.control.stopCapture();
        cam.finish();
        const test::Probe p = probe(event);
        ASSERT_TRUE(p.ok) << p.errors.toStdString();
        // Two seconds before the resume (up to one key-frame interval more) and one after.
        EXPECT_GE(p.framesRead, 25 * 25 / 10);
        // 25 * 25 / 10 = 62 pictures is 2.5 s at 25 a second, against a nominal 75 for 3 s; 25 *
        // 55 / 10 = 137 is 5.5 s, leaving room for the key-frame interval and timing.
        EXPECT_LE(p.framesRead, 25 * 55 / 10);
        EXPECT_GE(p.framesHeader, p.framesRead);
    }
}

}  // namespace vc
