#pragma once
// One recording turned into a fragmented MP4 a browser's <video> plays as it arrives: the
// file read with libavformat from the key frame at or before a time, H.264 and H.265 copied
// packet for packet, any other video codec (Motion JPEG, MPEG-4 part 2) encoded once more
// to H.264 with libx264 (ultrafast, zerolatency) so one player serves every recording.
// Sound is left out: the station records PCM, which no browser plays from MP4.
//
// Synchronous and single-threaded: PlaybackStream drives it a step at a time on a worker.
#include <QString>
#include <functional>
#include <memory>

struct AVPacket;

namespace vc {

class PlaybackPipeline {
public:
    // Receives the MP4 bytes in order as the muxer writes them.
    using Sink = std::function<void(const char *data, int size)>;
    enum class Step { More, End, Failed };

    PlaybackPipeline();
    ~PlaybackPipeline();
    PlaybackPipeline(const PlaybackPipeline &) = delete;
    PlaybackPipeline &operator=(const PlaybackPipeline &) = delete;

    // Opens `file`, finds the key frame at or before `startSeconds` (from the file's start;
    // past the end: the last one) and writes the MP4 header to `sink`. False with error().
    bool open(const QString &file, double startSeconds, Sink sink);
    // Reads one packet and writes what it makes; End after the trailer is written.
    Step step();

    QString error() const { return error_; }
    // Where the output begins, in seconds of the recording (its first picture is time 0).
    double startSeconds() const { return startSeconds_; }
    bool transcodes() const;

    // Pipelines alive in the process (a client that left must bring this back down).
    static int liveCount();

private:
    struct Av;
    bool fail(const QString &what, int err = 0);
    bool openOutput();
    bool writeCopied(AVPacket *packet);
    bool encodeFrames(AVPacket *packet);  // null: drain the codecs
    bool writeEncoded();

    std::unique_ptr<Av> av_;
    Sink sink_;
    QString error_;
    double startSeconds_ = 0;
    bool finished_ = false;
};

}  // namespace vc
