/*
 * Runs the recording of one camera. start only sets state. While paused, onVideo and onAudio feed
 * the pre-event buffer. While running, the first picture opens the file, which then takes the
 * buffered pictures, and later pictures are either copied as the camera's packets or encoded.
 * Every video packet gets its pts in writeVideoPacket from its arrival time. Write and encoder
 * errors pass through check and fail, which keep the first reason and stop the recorder. When that
 * happens inside the encoder's packet callback, closing the encoder is deferred until encode
 * returns.
 */
#include "camera/capture/recorder.h"

#include "camera/capture/disk_full.h"

#include <chrono>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace vc {

namespace {

int64_t steadyNowUs() {
    using namespace std::chrono;
    // Microseconds on the steady clock, the same unit as the arrival times passed in.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Codecs whose packets are copied only from a key frame on (a file, or a file going on after
// a pause, must begin with one).
bool isKeyFramed(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }

bool isKeyPacket(const AVPacket *p, const AVCodecParameters *par) {
    // Intra-only codecs such as MJPEG count as key even when the flag is not set; an unknown codec
    // id has no descriptor and gives false.
    if (p->flags & AV_PKT_FLAG_KEY) return true;
    const AVCodecDescriptor *d = avcodec_descriptor_get(par->codec_id);
    return d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
}

}  // namespace

RecordingContainer containerFor(const CaptureSetup &setup, AVCodecID copied) {
    // Example: with an Mp4 setup and Uncompressed encoding, the result is Avi; a copied H.264
    // stream keeps the setup's container.
    if (copied == AV_CODEC_ID_HEVC) return RecordingContainer::Mp4;
    if (copied == AV_CODEC_ID_NONE && setup.video.kind == VideoCodecKind::Uncompressed) return RecordingContainer::Avi;
    return setup.container;
}

void Recorder::start(const CaptureSetup &setup, const QString &file, bool running) {
    // stop() first, so a restart closes any open file and encoder. No file opens here: fileWanted_
    // makes onVideo open it at the next picture.
    stop();
    setup_ = setup;
    setUp_ = true;
    running_ = running;
    file_ = file;
    fileWanted_ = true;
    needKey_ = true;
    continueAfterPause_ = false;
    overrideTold_ = false;
    closedBytes_ = 0;
    failure_ = CaptureEndReason::None;
    // Zero seconds disables the buffer: pushes return at once, and paused pictures are dropped.
    preBuffer_.setLength(setup.preSeconds);
    if (!packet_) packet_ = makePacket();
    if (!replayFrame_) replayFrame_ = makeFrame();
}

void Recorder::pause() {
    if (!setUp_ || !running_) return;
    running_ = false;
    pauseUs_ = steadyNowUs();
    writer_.flush();
    // So that, when writing resumes, the buffer holds only what arrived during the pause.
    preBuffer_.clear();
}

void Recorder::resume(const QString &file) {
    if (!setUp_ || running_) return;
    // The name may come back with the suffix of the container the file was written in.
    if (!sameRecording(file, file_) || !writer_.isOpen()) {
        closeFile();
        file_ = file;
        fileWanted_ = true;
    } else {
        continueAfterPause_ = true;  // the same file goes on where it stopped
        preBuffer_.clear();
    }
    running_ = true;
    // A copied stream must go on at a key frame, and the encoder is asked for one.
    needKey_ = true;
}

void Recorder::setFileName(const QString &file) {
    // Only while paused. The closed file cannot be continued, because resume finds the writer
    // closed.
    if (!setUp_ || running_ || sameRecording(file, file_)) return;
    closeFile();
    file_ = file;
    fileWanted_ = true;
}

void Recorder::stop() {
    closeFile();
    setUp_ = running_ = false;
    preBuffer_.clear();
    avcodec_parameters_free(&bufferedPar_);
    // A write that fails inside the encoder's drain (a full disk) stops the recorder from
    // the encoder's own callback: the encoder is closed once it has returned.
    if (encoding_) encoderCloseDue_ = true;
    else encoder_.close();
    audioEncoder_.reset();
    replayDecoder_.close();
}

CaptureEndReason Recorder::takeFailure(QString *message) {
    const CaptureEndReason r = failure_;
    if (message) *message = failureText_;
    // Cleared on read, so each failure is reported once.
    failure_ = CaptureEndReason::None;
    return r;
}

void Recorder::fail(CaptureEndReason reason, const QString &message) {
    // Only the first reason and message are kept until takeFailure reads them.
    if (failure_ == CaptureEndReason::None) {
        failure_ = reason;
        failureText_ = message;
    }
    stop();
}

// A false result has already stopped the recorder through fail, so callers should write nothing
// more.
bool Recorder::check(WriteStatus status) {
    switch (status) {
    case WriteStatus::Ok: return true;
    case WriteStatus::DiskFull: fail(CaptureEndReason::DiskFull, QStringLiteral("disk full: ") + currentFile()); return false;
    case WriteStatus::Failed:
        fail(CaptureEndReason::WriteError, writer_.lastError() + QStringLiteral(": ") + currentFile());
        return false;
    }
    return false;
}

bool Recorder::canCopy(const AVCodecParameters *sourcePar, bool overlaid) const {
    if (overlaid || !sourcePar) return false;
    // A Motion JPEG setup copies only MJPEG sources. An H.264 setup copies H.264 or H.265 in
    // start-code form. Any other setup kind always encodes.
    if (setup_.video.kind == VideoCodecKind::MotionJpeg) return sourcePar->codec_id == AV_CODEC_ID_MJPEG;
    // A camera's H.264 or H.265 goes into the file as it comes when it is in start codes
    // (RTSP, raw streams), the form both containers take; from MP4 and the like it is
    // encoded afresh. Re-encoding an H.265 camera would cost more than two cores have.
    return setup_.video.kind == VideoCodecKind::H264 && isKeyFramed(sourcePar->codec_id) && isAnnexB(sourcePar);
}

bool Recorder::isAnnexB(const AVCodecParameters *par) {
    // Without extradata, the parameter sets travel in-band, so the stream counts as start-code
    // form. Otherwise the extradata must begin with 00 00 01 or 00 00 00 01.
    if (!par->extradata || par->extradata_size == 0) return true;
    const uint8_t *d = par->extradata;
    return par->extradata_size >= 3 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || (par->extradata_size >= 4 && d[2] == 0 && d[3] == 1));
}

bool Recorder::ensureEncoder(const AVFrame *picture, double fps) {
    // Once opened, the encoder keeps the size and rate of its first picture until it is closed;
    // encodedPts_ restarts with each new encoder.
    if (encoder_.isOpen()) return true;
    QString error;
    if (!encoder_.open(setup_.video, picture->width, picture->height, fps, setup_.quality,
                       containerFor(setup_, AV_CODEC_ID_NONE), &error)) {
        fail(CaptureEndReason::EncoderError, error);
        return false;
    }
    encodedPts_ = 0;
    return true;
}

bool Recorder::openFile(const AVFrame *picture, double fps, int64_t startUs, const AVCodecParameters *copied) {
    // Set before anything is written, because writeVideoPacket derives pts from it.
    fps_ = fps;
    const AVCodecID copiedCodec = copied && isKeyFramed(copied->codec_id) ? copied->codec_id : AV_CODEC_ID_NONE;
    const RecordingContainer container = containerFor(setup_, copiedCodec);
    if (container != setup_.container && !overrideTold_ && onContainerOverridden) {
        overrideTold_ = true;
        onContainerOverridden(container, copiedCodec != AV_CODEC_ID_NONE ? copiedCodec : setup_.video.codecId);
    }
    AVCodecParameters *video = avcodec_parameters_alloc();
    AVRational timeBase;
    if (copiedCodec != AV_CODEC_ID_NONE) {
        // The camera's own stream: its size and parameter sets, no encoder at all.
        avcodec_parameters_copy(video, copied);
        // The time base is one frame: 25 fps gives 1/25, so pts counts frames, as writeVideoPacket
        // stamps them.
        timeBase = av_inv_q(av_d2q(fps, 100000));
    } else {
        if (!ensureEncoder(picture, fps)) {
            avcodec_parameters_free(&video);
            return false;
        }
        avcodec_parameters_from_context(video, encoder_.context());
        timeBase = encoder_.timeBase();
    }
    video->codec_tag = setup_.video.fourcc;
    AVCodecParameters *audio = nullptr;
    if (setup_.audio) {
        audio = avcodec_parameters_alloc();
        // An encoder is needed for MP3, or for MP4 (AAC). Otherwise the track is mono 16-bit PCM:
        // 2 bytes per sample, and a bit rate of rate × 16.
        if (setup_.audio->kind == AudioCodecKind::Mp3 || container == RecordingContainer::Mp4) {
            if (!openAudioEncoder(container)) {
                avcodec_parameters_free(&video);
                avcodec_parameters_free(&audio);
                fail(CaptureEndReason::EncoderError,
                     QStringLiteral("%1 encoder cannot be opened").arg(QLatin1String(audioEncoderName_)));
                return false;
            }
            avcodec_parameters_from_context(audio, audioEncoder_.get());
            if (!audioFrame_) audioFrame_ = makeFrame();
        } else {
            audioEncoder_.reset();
            audio->codec_type = AVMEDIA_TYPE_AUDIO;
            audio->codec_id = AV_CODEC_ID_PCM_S16LE;
            audio->sample_rate = AudioSource::kSampleRate;
            av_channel_layout_default(&audio->ch_layout, 1);
            audio->bits_per_coded_sample = 16;
            audio->block_align = 2;
            audio->bit_rate = int64_t(AudioSource::kSampleRate) * 16;
        }
    }
    QString error;
    // The audio time base is one sample, so audio pts counts samples. Both parameter sets are
    // freed whatever the result.
    const bool ok = writer_.open(withContainerSuffix(file_, container), container, video, timeBase, audio,
                                 AVRational{1, AudioSource::kSampleRate}, &error);
    avcodec_parameters_free(&video);
    avcodec_parameters_free(&audio);
    if (!ok) {
        fail(isDiskFullError(writer_.lastErrorCode()) ? CaptureEndReason::DiskFull : CaptureEndReason::WriteError,
             error + QStringLiteral(": ") + writer_.path());
        return false;
    }
    // The per-file counters are reset only once the file is open: a picture arriving at startUs
    // gets pts 0.
    fileWanted_ = false;
    fileStartUs_ = startUs;
    lastPts_ = -1;
    audioSamples_ = 0;
    mp3Written_ = 0;
    audioPending_.clear();
    continueAfterPause_ = false;
    if (onFileOpened) onFileOpened(writer_.path());
    return true;
}

// The sound encoder a file needs: the MP3 chosen, or AAC where MP4 cannot hold PCM. Kept
// between files of the same encoder.
bool Recorder::openAudioEncoder(RecordingContainer container) {
    const QByteArray name = setup_.audio->kind == AudioCodecKind::Mp3 ? QByteArray(setup_.audio->encoder)
                                                                        : QByteArrayLiteral("aac");
    // Reused across files while the encoder name stays the same.
    if (audioEncoder_ && audioEncoderName_ == name) return true;
    audioEncoderName_ = name;
    const AVCodec *enc = avcodec_find_encoder_by_name(name.constData());
    audioEncoder_.reset(enc ? avcodec_alloc_context3(enc) : nullptr);
    if (!audioEncoder_) return false;
    // Planar 16-bit samples where the encoder takes them (MP3), else planar float (AAC).
    AVSampleFormat format = AV_SAMPLE_FMT_FLTP;
    // S16P is chosen if the encoder lists it; otherwise FLTP.
    for (const AVSampleFormat *f = enc->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16P) format = AV_SAMPLE_FMT_S16P;
    audioEncoder_->sample_rate = AudioSource::kSampleRate;
    audioEncoder_->sample_fmt = format;
    av_channel_layout_default(&audioEncoder_->ch_layout, 1);
    audioEncoder_->bit_rate = 32000;
    audioEncoder_->time_base = AVRational{1, AudioSource::kSampleRate};
    // With a global header, the codec configuration goes into the container header, which MP4
    // needs.
    if (container == RecordingContainer::Mp4) audioEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A failed open resets the context, so the function returns false and the next call tries
    // again.
    if (avcodec_open2(audioEncoder_.get(), enc, nullptr) < 0) audioEncoder_.reset();
    return audioEncoder_ != nullptr;
}

void Recorder::closeFile() {
    if (!writer_.isOpen()) return;
    writer_.close();
    // Taken before onFileClosed, so fileBytes() already reports the final size.
    closedBytes_ = writer_.bytes();
    if (onFileClosed) onFileClosed(writer_.path());
}

bool Recorder::writeVideoPacket(AVPacket *packet, int64_t timeUs) {
    const double usPerFrame = 1e6 / fps_;
    if (continueAfterPause_) {
        // Places this packet at lastPts_+1. At 25 fps (40000 µs) with lastPts_ = 99, fileStartUs_
        // becomes timeUs - 4000000, and pts comes out as 100.
        fileStartUs_ = timeUs - int64_t((lastPts_ + 1) * usPerFrame);
        continueAfterPause_ = false;
    }
    // Example: 1000000 µs after the file start at 25 fps gives pts 25.
    int64_t pts = std::llround(double(timeUs - fileStartUs_) / usPerFrame);
    // Two pictures arriving in the same frame slot would share a pts; pts must rise strictly.
    if (pts <= lastPts_) pts = lastPts_ + 1;
    // Beyond fps × 5 frames (125 at 25 fps, 5 s), the gap is collapsed. Shorter gaps stay as gaps,
    // so the file plays at real speed.
    if (lastPts_ >= 0 && pts - lastPts_ > int64_t(fps_ * 5)) {
        // A long stall: go on without seconds of empty chunks.
        pts = lastPts_ + 1;
        fileStartUs_ = timeUs - int64_t(pts * usPerFrame);
    }
    packet->pts = packet->dts = pts;
    packet->duration = 1;
    lastPts_ = pts;
    if (!check(writer_.writeVideo(packet))) return false;
    ++framesWritten_;
    return true;
}

bool Recorder::encodeAndWrite(const AVFrame *picture, int64_t timeUs, bool key) {
    if (!ensureEncoder(picture, fps_)) return false;
    // Marks the sink as running, so a stop() triggered by a write failure defers closing the
    // encoder to the lines below.
    encoding_ = true;
    const bool ok = encoder_.encode(picture, encodedPts_++, key,
                                    [&](AVPacket *p) { return writeVideoPacket(p, timeUs); });
    encoding_ = false;
    if (encoderCloseDue_) {
        encoderCloseDue_ = false;
        encoder_.close();
    }
    // After a sink failure has already stopped the recorder, that failure stands and no second one
    // is raised.
    if (!ok && setUp_) fail(CaptureEndReason::EncoderError, QStringLiteral("encoding failed: ") + currentFile());
    return ok;
}

bool Recorder::writeAudioSamples(const int16_t *samples, int count) {
    if (!setup_.audio || count <= 0) return true;
    if (!audioEncoder_) {
        av_packet_unref(packet_.get());
        // Without an encoder, the samples go straight in as PCM, with pts in samples.
        if (av_new_packet(packet_.get(), count * 2) < 0) return true;
        std::memcpy(packet_->data, samples, size_t(count) * 2);
        packet_->pts = packet_->dts = audioSamples_;
        packet_->duration = count;
        audioSamples_ += count;
        return check(writer_.writeAudio(packet_.get()));
    }
    audioPending_.insert(audioPending_.end(), samples, samples + count);
    // 1152 is used when the encoder reports no fixed frame size.
    const int frameSize = audioEncoder_->frame_size > 0 ? audioEncoder_->frame_size : 1152;
    size_t used = 0;
    bool ok = true;
    // Only whole frames are encoded: 1000 pending plus 800 new, with frameSize 1152, makes one
    // frame and leaves 648.
    while (ok && audioPending_.size() - used >= size_t(frameSize)) {
        av_frame_unref(audioFrame_.get());
        audioFrame_->nb_samples = frameSize;
        audioFrame_->format = audioEncoder_->sample_fmt;
        audioFrame_->sample_rate = AudioSource::kSampleRate;
        av_channel_layout_default(&audioFrame_->ch_layout, 1);
        if (av_frame_get_buffer(audioFrame_.get(), 0) < 0) break;
        const int16_t *in = audioPending_.data() + used;
        if (audioEncoder_->sample_fmt == AV_SAMPLE_FMT_S16P) {
            std::memcpy(audioFrame_->data[0], in, size_t(frameSize) * 2);
        } else {
            auto *out = reinterpret_cast<float *>(audioFrame_->data[0]);
            // Dividing by 32768 maps -32768 to -1.0 and keeps every value within [-1, 1).
            for (int i = 0; i < frameSize; ++i) out[i] = float(in[i]) / 32768.0f;
        }
        audioFrame_->pts = audioSamples_;
        audioSamples_ += frameSize;
        used += size_t(frameSize);
        if (avcodec_send_frame(audioEncoder_.get(), audioFrame_.get()) < 0) break;
        while (ok && avcodec_receive_packet(audioEncoder_.get(), packet_.get()) >= 0) {
            // The encoder's own stamps start before zero (its delay); the file counts on.
            const int64_t duration = packet_->duration > 0 ? packet_->duration : frameSize;
            packet_->pts = packet_->dts = mp3Written_;
            mp3Written_ += duration;
            ok = check(writer_.writeAudio(packet_.get()));
        }
    }
    // After a failure has stopped the recorder, the leftover samples are not trimmed here;
    // openFile clears them for the next file.
    if (setUp_) audioPending_.erase(audioPending_.begin(), audioPending_.begin() + long(used));
    return ok;
}

bool Recorder::flushPreBuffer(const AVCodecParameters *sourcePar, bool overlaid) {
    // take() empties the buffer, so a failure part way through drops the remaining entries.
    std::deque<PreEventBuffer::Entry> entries = preBuffer_.take();
    bool first = true;
    for (auto &e : entries) {
        // A failed write has stopped the recorder; nothing more goes in.
        if (!setUp_) return false;
        if (!e.video) {
            if (!writeAudioSamples(reinterpret_cast<const int16_t *>(e.packet->data), e.packet->size / 2))
                return false;
            continue;
        }
        // Packets that the encoder made while paused, or that can be copied, go in as they are.
        // Any others are decoded and encoded again, and the first one is asked to be a key frame.
        if (bufferedEncoded_ || canCopy(bufferedPar_, overlaid)) {
            if (!writeVideoPacket(e.packet.get(), e.timeUs)) return false;
        } else {
            // The camera's packets are decoded again only now, for the recording.
            if (!replayDecoder_.matches(bufferedPar_) && !replayDecoder_.open(bufferedPar_)) continue;
            if (!replayDecoder_.decode(e.packet.get(), replayFrame_.get())) continue;
            if (overlaid && av_frame_make_writable(replayFrame_.get()) >= 0) overlay_(replayFrame_.get(), e.timeUs);
            if (!encodeAndWrite(replayFrame_.get(), e.timeUs, first)) return false;
        }
        first = false;
    }
    (void)sourcePar;
    return true;
}

void Recorder::onVideo(const AVPacket *source, const AVCodecParameters *sourcePar, const AVFrame *picture,
                       bool overlaid, double fps, int64_t timeUs) {
    if (!setUp_) return;
    fps_ = fps;
    const bool rawSource = sourcePar->codec_id == AV_CODEC_ID_RAWVIDEO;
    if (!running_) {
        if (preBuffer_.lengthUs() <= 0) return;
        // The encoder's return is ignored: while paused, nothing is written to a file.
        if (rawSource) {
            // A raw camera has nothing compressed to keep: the recording encoder runs
            // while paused and its pictures are kept instead.
            if (!bufferedEncoded_) {
                // Switching from camera packets to encoded ones clears the buffer once, so it
                // never mixes the two.
                preBuffer_.clear();
                bufferedEncoded_ = true;
            }
            if (!ensureEncoder(picture, fps)) return;
            encoder_.encode(picture, encodedPts_++, false, [&](AVPacket *p) {
                preBuffer_.pushVideo(p, timeUs, p->flags & AV_PKT_FLAG_KEY);
                return true;
            });
        } else {
            // The buffer holds packets of one source only. A change of codec or size, or encoded
            // packets in the buffer, resets it along with bufferedPar_. pushVideo then drops
            // packets until a key frame.
            if (bufferedEncoded_ || !bufferedPar_ || bufferedPar_->codec_id != sourcePar->codec_id ||
                bufferedPar_->width != sourcePar->width || bufferedPar_->height != sourcePar->height) {
                preBuffer_.clear();
                bufferedEncoded_ = false;
                if (!bufferedPar_) bufferedPar_ = avcodec_parameters_alloc();
                avcodec_parameters_copy(bufferedPar_, sourcePar);
            }
            preBuffer_.pushVideo(source, timeUs, isKeyPacket(source, sourcePar));
        }
        return;
    }

    const bool copy = canCopy(sourcePar, overlaid);
    // A copied H.264 or H.265 stream can only begin, or go on after a pause, at a key frame.
    const bool copyH264 = copy && isKeyFramed(sourcePar->codec_id);
    if (!writer_.isOpen()) {
        if (!fileWanted_) return;
        // For a copied key-framed stream, the buffer is used only if it holds a key frame, since
        // trim keeps its front at one.
        const bool fromBuffer = preBuffer_.size() > 0 && (!copyH264 || preBuffer_.hasKeyFrame());
        if (!fromBuffer) preBuffer_.clear();
        // With no usable buffer, a copied stream waits for a key frame before opening the file.
        if (copyH264 && !fromBuffer && !isKeyPacket(source, sourcePar)) return;
        // A new file from a fresh encoder, unless the buffer holds that encoder's pictures.
        if (!(fromBuffer && bufferedEncoded_)) encoder_.close();
        const int64_t startUs = fromBuffer ? preBufferStartUs() : timeUs;
        if (!openFile(picture, fps, startUs, copyH264 ? sourcePar : nullptr)) return;
        if (fromBuffer && !flushPreBuffer(sourcePar, overlaid)) return;
        bufferedEncoded_ = false;
        // The file began at a key frame, either the buffer's front or this packet.
        if (copyH264) needKey_ = false;  // the file began at a key frame
    }
    if (copy) {
        if (copyH264 && needKey_ && !isKeyPacket(source, sourcePar)) return;
        av_packet_unref(packet_.get());
        if (av_packet_ref(packet_.get(), source) < 0) return;
        // Each MJPEG packet stands alone, so every copied one is marked key.
        if (!copyH264) packet_->flags |= AV_PKT_FLAG_KEY;
        if (writeVideoPacket(packet_.get(), timeUs)) ++framesCopied_;
    } else {
        // needKey_ asks for a key frame at the start of the file and after a pause.
        encodeAndWrite(picture, timeUs, needKey_);
    }
    needKey_ = false;
}

void Recorder::onAudio(const int16_t *samples, int count, int64_t timeUs) {
    if (!setUp_ || !setup_.audio || count <= 0) return;
    if (running_) {
        if (writer_.isOpen()) writeAudioSamples(samples, count);
    } else if (preBuffer_.lengthUs() > 0 && preBuffer_.size() > 0) {
        preBuffer_.pushAudio(samples, count, timeUs);
    }
}

}  // namespace vc
