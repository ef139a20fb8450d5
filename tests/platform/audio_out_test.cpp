/*
 * Checks the sound player against WAV files made on the spot with libsndfile. probeSoundFile reads
 * a file's header into frames, sample rate and channels, or returns no value and sets an error
 * text. AudioOut::play returns a ticket for each file and later reports that file through its
 * finished signal. The playback test uses an AudioOut built on AudioSink::Null and checks that the
 * reports come off the main thread, in the order the files were played.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <sndfile.h>
#include <vector>

#include "platform/audio_out.h"

namespace vc {
namespace {

// A sine tone written with libsndfile: `frames` frames of 16-bit PCM.
QString writeTone(const QTemporaryDir &dir, const char *name, int frames, int rate, int channels) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    // Samples are interleaved, so the buffer holds frames times channels values: for tone.wav that
    // is 4410 × 2 = 8820 shorts.
    std::vector<short> pcm(size_t(frames) * size_t(channels));
    // An amplitude of 8000 stays well inside the 16-bit range.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = short(8000 * std::sin(double(i) / 10.0));
    // sf_writef_short counts in frames, not samples, so the header reads back exactly `frames`.
    sf_writef_short(f, pcm.data(), frames);
    sf_close(f);
    return path;
}

TEST(AudioOut, HeaderProbeTellsSoundsFromOtherFiles) {
    QTemporaryDir dir;
    const QString tone = writeTone(dir, "tone.wav", 4410, 22050, 2);
    const auto info = probeSoundFile(tone);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->frames, 4410);
    EXPECT_EQ(info->sampleRate, 22050);
    EXPECT_EQ(info->channels, 2);

    QFile text(dir.filePath(QStringLiteral("text.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF but not really a wave file");
    text.close();
    // Opening the temporary QFile for writing creates a file of zero length.
    QFile(dir.filePath(QStringLiteral("empty.wav"))).open(QIODevice::WriteOnly);
    // Three ways to fail: bytes that are not a real WAV, no bytes at all, and no file; each must
    // give no value and a non-empty error.
    for (const char *name : {"text.wav", "empty.wav", "missing.wav"}) {
        QString error;
        EXPECT_FALSE(probeSoundFile(dir.filePath(QString::fromLatin1(name)), &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(AudioOut, DecodesOnItsOwnThreadOneSoundAfterAnother) {
    QTemporaryDir dir;
    const QString a = writeTone(dir, "a.wav", 800, 8000, 1);
    const QString b = writeTone(dir, "b.wav", 1600, 16000, 2);
    AudioOut out(AudioSink::Null);
    std::atomic<bool> onMainThread{false};
    // A direct connection runs this lambda on whichever thread emits finished, so it records any
    // emission made on the main thread.
    QObject::connect(&out, &AudioOut::finished, &out, [&] {
        if (QThread::currentThread() == qApp->thread()) onMainThread = true;
    }, Qt::DirectConnection);
    // Collected on the main thread, where the station takes the signal (queued), so the test
    // reads nothing the decoding thread writes.
    struct Finished {
        quint64 ticket;
        bool ok;
        qint64 frames;
        QString error;
    };
    QList<Finished> done;
    QObject receiver;
    QObject::connect(&out, &AudioOut::finished, &receiver,
                     [&](quint64 ticket, bool ok, qint64 frames, const QString &error) {
                         done.append({ticket, ok, frames, error});
                     });
    // All three are queued back to back without waiting; the missing file goes last.
    const quint64 first = out.play(a);
    const quint64 second = out.play(b);
    const quint64 third = out.play(dir.filePath(QStringLiteral("gone.wav")));
    EXPECT_TRUE(first && second && third);
    // qWaitFor spins the event loop, which delivers the queued reports; the 10 s limit bounds a
    // hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 3; }, 10000));
    EXPECT_FALSE(onMainThread);
    EXPECT_EQ(done[0].ticket, first);
    EXPECT_TRUE(done[0].ok);
    EXPECT_EQ(done[0].frames, 800);
    EXPECT_EQ(done[1].ticket, second);
    // b is 1600 frames of stereo: frames count per frame, so the two channels do not double the
    // number.
    EXPECT_EQ(done[1].frames, 1600);
    EXPECT_EQ(done[2].ticket, third);
    EXPECT_FALSE(done[2].ok);
    EXPECT_FALSE(done[2].error.isEmpty());
}

}  // namespace
}  // namespace vc
