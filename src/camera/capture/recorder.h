#pragma once
// The capture of one camera as the worker runs it: set up with a file, running (writing)
// or paused (set up, not writing), switching files on resume, copying the camera's JPEG
// into a Motion JPEG file and the camera's H.264 or H.265 into an "H.264" file when no
// overlay changed the picture, encoding otherwise, and keeping the pre-event buffer while
// paused.
//
// Container: the setup's (AVI or fragmented MP4), except where it cannot hold the stream:
// a copied H.265 stream goes into MP4 (AVI players do not take it), uncompressed pictures
// into AVI (MP4 has no such sample entry). The file written is the name asked with the
// suffix of the container used; sound for MP4 is AAC when PCM was chosen.
//
// File timing: a picture's pts is its arrival time since the file began, in frames; a
// gap (a dropped picture) becomes an empty AVI chunk (a longer sample in MP4), so files
// play at real speed.
#include <QString>
#include <functional>
#include <optional>

#include "camera/capture/audio_source.h"
#include "camera/capture/recording_writer.h"
#include "camera/capture/capture_types.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/frame_decoder.h"
#include "camera/capture/pre_event_buffer.h"
#include "camera/capture/video_encoder.h"

namespace vc {

struct CaptureSetup {
    VideoCodecChoice video;
    std::optional<AudioCodecChoice> audio;  // none: no sound track
    int quality = 75;
    int preSeconds = 3;
    RecordingContainer container = RecordingContainer::Avi;
};

// The container a recording is written in: `setup`'s, unless the stream cannot go into it.
// `copied`: the codec copied into the file, AV_CODEC_ID_NONE when the recording encodes.
RecordingContainer containerFor(const CaptureSetup &setup, AVCodecID copied);

class Recorder {
public:
    // Draws the overlays into a picture of the given arrival time (replayed pictures).
    using OverlayFn = std::function<void(AVFrame *, int64_t timeUs)>;

    explicit Recorder(OverlayFn overlay) : overlay_(std::move(overlay)) {}
    ~Recorder() { stop(); }

    void start(const CaptureSetup &setup, const QString &file, bool running);
    void pause();
    // Resumes writing into `file`: the same file continues, another one closes the current
    // file complete and begins with the pre-event buffer.
    void resume(const QString &file);
    // A new name while paused closes the current file at once (no more writes go into it).
    void setFileName(const QString &file);
    void stop();
    bool isSetUp() const { return setUp_; }
    bool isRunning() const { return running_; }
    // Whether pictures of this source go into the file as the camera's own packets (no
    // overlay assumed): then the recording needs no decoded picture.
    bool copies(const AVCodecParameters *sourcePar) const { return setUp_ && canCopy(sourcePar, false); }

    // One picture: the packet the source delivered and its parameters, the decoded picture
    // (overlays drawn when `overlaid`), the source's frame rate, its arrival time.
    void onVideo(const AVPacket *source, const AVCodecParameters *sourcePar, const AVFrame *picture, bool overlaid,
                 double fps, int64_t timeUs);
    void onAudio(const int16_t *samples, int count, int64_t timeUs);
    // The source changed (reconnect): buffered pictures no longer match it.
    void sourceChanged() { preBuffer_.clear(); }

    // Set when the capture ended by itself (the file is closed); read once.
    CaptureEndReason takeFailure(QString *message);
    int64_t fileBytes() const { return writer_.isOpen() ? writer_.bytes() : closedBytes_; }
    // The file being written (its suffix the container's), else the one asked for next.
    QString currentFile() const { return writer_.isOpen() ? writer_.path() : file_; }
    // Told each time a file is closed complete (stop, switch, split, failure), with its path.
    std::function<void(const QString &file)> onFileClosed;
    // Told each time a file has been created and its header written, with its path.
    std::function<void(const QString &file)> onFileOpened;
    // Told once per start when a file goes into another container than the setup's, with
    // the container used and the codec that made it so.
    std::function<void(RecordingContainer used, AVCodecID codec)> onContainerOverridden;
    const PreEventBuffer &preBuffer() const { return preBuffer_; }
    int64_t framesWritten() const { return framesWritten_; }
    int64_t framesCopied() const { return framesCopied_; }

private:
    // `copied`: the source whose packets the file takes as they come (H.264), else null.
    bool openFile(const AVFrame *picture, double fps, int64_t startUs, const AVCodecParameters *copied);
    void closeFile();
    void fail(CaptureEndReason reason, const QString &message);
    bool ensureEncoder(const AVFrame *picture, double fps);
    bool writeVideoPacket(AVPacket *packet, int64_t timeUs);
    bool encodeAndWrite(const AVFrame *picture, int64_t timeUs, bool key);
    bool writeAudioSamples(const int16_t *samples, int count);
    bool flushPreBuffer(const AVCodecParameters *sourcePar, bool overlaid);
    bool openAudioEncoder(RecordingContainer container);
    int64_t preBufferStartUs() const { return preBuffer_.frontTimeUs(); }
    bool canCopy(const AVCodecParameters *sourcePar, bool overlaid) const;
    static bool isAnnexB(const AVCodecParameters *par);
    bool check(WriteStatus status);

    OverlayFn overlay_;
    CaptureSetup setup_;
    bool setUp_ = false, running_ = false;
    QString file_;              // the file written (or to be opened)
    bool fileWanted_ = false;   // open file_ at the next picture
    bool needKey_ = true;
    bool overrideTold_ = false;  // onContainerOverridden called since start()
    RecordingWriter writer_;
    int64_t closedBytes_ = 0;
    VideoEncoder encoder_;
    bool encoding_ = false;         // inside encoder_.encode: its packet sink is running
    bool encoderCloseDue_ = false;  // stopped meanwhile: close the encoder once it returns
    FrameDecoder replayDecoder_;
    FramePtr replayFrame_;
    PreEventBuffer preBuffer_;
    AVCodecParameters *bufferedPar_ = nullptr;  // the source the buffered packets came from
    bool bufferedEncoded_ = false;              // buffered packets are the encoder's own
    double fps_ = 25;
    int64_t fileStartUs_ = 0, pauseUs_ = 0, lastPts_ = -1, encodedPts_ = 0;
    bool continueAfterPause_ = false;
    int64_t audioSamples_ = 0, mp3Written_ = 0;
    std::vector<int16_t> audioPending_;  // samples not yet a whole MP3 frame
    CodecContextPtr audioEncoder_;  // MP3, or AAC for PCM in MP4; none for PCM in AVI
    QByteArray audioEncoderName_;
    FramePtr audioFrame_;
    PacketPtr packet_;
    int64_t framesWritten_ = 0, framesCopied_ = 0;
    CaptureEndReason failure_ = CaptureEndReason::None;
    QString failureText_;
};

}  // namespace vc
