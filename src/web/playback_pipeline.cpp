/*
 * Turns a recording into a fragmented MP4 written through a callback. open finds the video stream,
 * seeks to the key frame at or before the time asked, reads that key frame and opens the output.
 * step is then called again and again, one packet per call, until it returns End or Failed. H.264
 * and HEVC packets are copied with their times shifted to start at zero; any other codec is
 * decoded, converted to even-sized YUV 4:2:0 and encoded with libx264. Every byte the muxer makes
 * reaches the Sink given to open through a write-only custom IO context, and a process-wide
 * counter tracks how many pipelines exist.
 */
#include "web/playback_pipeline.h"

#include <atomic>
#include <cmath>

#include "camera/capture/av_handles.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/opt.h>
}

namespace vc {

namespace {

// Raised in the constructor and lowered in the destructor, on any thread; liveCount reads it.
std::atomic<int> pipelinesAlive{0};

constexpr int kIoBufferBytes = 64 * 1024;
// Fragments are cut at key frames: an encoded picture gets one a second so the browser
// starts playing within a second and a seek lands near its time.
constexpr double kEncodedKeyFrameSeconds = 1.0;

// The output's custom IO context and its buffer are freed here before the context itself, and the
// buffer is taken from pb because avio may replace the one first allocated.
struct OutputDeleter {
    void operator()(AVFormatContext *c) const {
        if (!c) return;
        if (c->pb) {
            av_freep(&c->pb->buffer);
            avio_context_free(&c->pb);
        }
        avformat_free_context(c);
    }
};
struct BsfDeleter {
    void operator()(AVBSFContext *c) const { av_bsf_free(&c); }
};

// Only these two codecs go into the MP4 untouched; every other one is transcoded.
bool copiesAsItIs(AVCodecID id) { return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC; }

}  // namespace

// All FFmpeg state of one pipeline; every timestamp held here is in the input stream's time base.
struct PlaybackPipeline::Av {
    InputContextPtr input;
    std::unique_ptr<AVFormatContext, OutputDeleter> output;
    AVStream *inStream = nullptr;
    AVStream *outStream = nullptr;
    int videoIndex = -1;
    bool copy = false;
    // Used whenever open cannot guess the recording's rate.
    AVRational frameRate{25, 1};
    int64_t frameTicks = 1;       // one picture's length in the input's time base
    int64_t startTs = 0;          // the first packet's time, input time base
    // The last timestamp written, counted from startTs, which keeps written timestamps strictly
    // increasing.
    int64_t lastDts = AV_NOPTS_VALUE;
    PacketPtr packet = makePacket();
    PacketPtr first;              // the key frame read while opening, written by the first step
    // Encoding to H.264:
    CodecContextPtr decoder, encoder;
    // converted gets a buffer of the encoder's size and format once, in openOutput, and is reused
    // for every picture.
    FramePtr decoded = makeFrame(), converted = makeFrame();
    PacketPtr encoded = makePacket();
    CachedScaler scaler;
};

PlaybackPipeline::PlaybackPipeline() : av_(std::make_unique<Av>()) { ++pipelinesAlive; }

PlaybackPipeline::~PlaybackPipeline() { --pipelinesAlive; }

int PlaybackPipeline::liveCount() { return pipelinesAlive.load(); }

// False until open has found a video stream, since videoIndex starts at -1.
bool PlaybackPipeline::transcodes() const { return av_->videoIndex >= 0 && !av_->copy; }

// Always returns false so callers can write return fail(...); an err of 0 keeps the message
// without an FFmpeg error text.
bool PlaybackPipeline::fail(const QString &what, int err) {
    error_ = err ? what + QStringLiteral(": ") + avErrorText(err) : what;
    return false;
}

bool PlaybackPipeline::open(const QString &file, double startSeconds, Sink sink) {
    // Stored first because avformat_write_header in openOutput already writes the MP4 header
    // through it.
    sink_ = std::move(sink);
    AVFormatContext *in = nullptr;
    int err = avformat_open_input(&in, file.toUtf8().constData(), nullptr, nullptr);
    if (err < 0) return fail(QStringLiteral("cannot open the recording"), err);
    // Owned from here on, so each early return below still closes the input.
    av_->input.reset(in);
    if ((err = avformat_find_stream_info(in, nullptr)) < 0) return fail(QStringLiteral("cannot read the recording"), err);
    av_->videoIndex = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (av_->videoIndex < 0) return fail(QStringLiteral("the recording has no pictures"));
    av_->inStream = in->streams[av_->videoIndex];
    // The demuxer skips the other streams; step still drops any such packet by its stream index.
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (int(i) != av_->videoIndex) in->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters *par = av_->inStream->codecpar;
    av_->copy = copiesAsItIs(par->codec_id);
    const AVRational rate = av_guess_frame_rate(in, av_->inStream, nullptr);
    if (rate.num > 0 && rate.den > 0) av_->frameRate = rate;
    // One picture in input ticks: at 25 fps and a 1/90000 time base this is 3600. At least 1, so
    // durations and the fallback steps never become zero.
    av_->frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(av_->frameRate), av_->inStream->time_base));

    // The key frame at or before the time asked for (the index gives the last one for a
    // time past the end).
    const int64_t origin = av_->inStream->start_time == AV_NOPTS_VALUE ? 0 : av_->inStream->start_time;
    if (startSeconds > 0) {
        // Example: 12.5 s in a 1/1000 time base with start_time 0 gives a target of 12500.
        const int64_t target = origin + av_rescale_q(int64_t(startSeconds * AV_TIME_BASE), AV_TIME_BASE_Q,
                                                     av_->inStream->time_base);
        // When the seek to the target fails, the stream is set back to its start.
        if (av_seek_frame(in, av_->videoIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(in, av_->videoIndex, origin, AVSEEK_FLAG_BACKWARD);
    }
    // Skips everything before the first non-empty video key frame, so the output begins decodable;
    // a plain end of file is reported without an FFmpeg error text.
    for (;;) {
        err = av_read_frame(in, av_->packet.get());
        if (err < 0) return fail(QStringLiteral("the recording has no key frame"), err == AVERROR_EOF ? 0 : err);
        const bool key = av_->packet->stream_index == av_->videoIndex && (av_->packet->flags & AV_PKT_FLAG_KEY);
        if (key && av_->packet->size > 0) break;
        av_packet_unref(av_->packet.get());
    }
    av_->first = makePacket();
    // Kept for step to write first; openOutput also reads it for the parameter sets.
    av_packet_move_ref(av_->first.get(), av_->packet.get());
    // This packet's time becomes zero in the output; dts comes first because copied AVI packets
    // carry only decoding times.
    av_->startTs = av_->first->dts != AV_NOPTS_VALUE ? av_->first->dts : av_->first->pts;
    if (av_->startTs == AV_NOPTS_VALUE) av_->startTs = origin;
    // The time actually reached, which can be earlier than asked: 12.5 s with key frames every 2 s
    // gives 12.0; a key frame before the stream's start gives 0.
    startSeconds_ = std::max(0.0, double(av_->startTs - origin) * av_q2d(av_->inStream->time_base));
    return openOutput();
}

bool PlaybackPipeline::openOutput() {
    AVFormatContext *out = nullptr;
    // Only the format name is given; the bytes go out through the custom IO set up below.
    int err = avformat_alloc_output_context2(&out, nullptr, "mp4", nullptr);
    if (err < 0 || !out) return fail(QStringLiteral("no MP4 muxer"), err);
    av_->output.reset(out);
    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(kIoBufferBytes));
    // Write flag 1 and no read or seek callbacks; the write callback hands each buffer to sink_
    // and reports all of it written. The pipeline is the opaque pointer, and av_ owns the output
    // inside it.
    out->pb = avio_alloc_context(
        ioBuffer, kIoBufferBytes, 1, this, nullptr,
        [](void *opaque, uint8_t *data, int size) {
            static_cast<PlaybackPipeline *>(opaque)->sink_(reinterpret_cast<const char *>(data), size);
            return size;
        },
        nullptr);
    if (!out->pb) {
        // The IO context was not made, so the buffer is still ours to free.
        av_free(ioBuffer);
        return fail(QStringLiteral("out of memory"));
    }
    // The muxer cannot go back to patch earlier bytes, which the fragment flags below make
    // unnecessary.
    out->pb->seekable = 0;
    // Tells libavformat that pb belongs to the caller, so OutputDeleter frees it instead.
    out->flags |= AVFMT_FLAG_CUSTOM_IO;
    av_->outStream = avformat_new_stream(out, nullptr);
    if (!av_->outStream) return fail(QStringLiteral("out of memory"));
    // The muxer may change this while writing the header, which is why every packet is rescaled to
    // outStream's time base before writing.
    av_->outStream->time_base = av_->inStream->time_base;
    av_->outStream->avg_frame_rate = av_->frameRate;

    const AVCodecParameters *par = av_->inStream->codecpar;
    if (av_->copy) {
        avcodec_parameters_copy(av_->outStream->codecpar, par);
        // Drops the input's codec tag, such as an AVI FourCC, so the MP4 muxer chooses its own.
        av_->outStream->codecpar->codec_tag = 0;
        if (par->extradata_size == 0) {
            // A camera's stream in start codes carries its parameter sets in the key frames;
            // the MP4 header needs them before the first packet.
            const AVBitStreamFilter *filter = av_bsf_get_by_name("extract_extradata");
            AVBSFContext *bsf = nullptr;
            if (!filter || av_bsf_alloc(filter, &bsf) < 0) return fail(QStringLiteral("no extract_extradata filter"));
            std::unique_ptr<AVBSFContext, BsfDeleter> owned(bsf);
            avcodec_parameters_copy(bsf->par_in, par);
            bsf->time_base_in = av_->inStream->time_base;
            if ((err = av_bsf_init(bsf)) < 0) return fail(QStringLiteral("cannot read the parameter sets"), err);
            PacketPtr probe = makePacket();
            // The filter gets a reference to the kept key frame, so the packet itself stays for
            // step to write.
            av_packet_ref(probe.get(), av_->first.get());
            // Only the first packet out is examined; the parameter sets found arrive as its side
            // data.
            if (av_bsf_send_packet(bsf, probe.get()) >= 0 && av_bsf_receive_packet(bsf, probe.get()) >= 0) {
                size_t size = 0;
                const uint8_t *sets = av_packet_get_side_data(probe.get(), AV_PKT_DATA_NEW_EXTRADATA, &size);
                if (sets && size > 0) {
                    AVCodecParameters *o = av_->outStream->codecpar;
                    // FFmpeg requires zeroed padding after extradata, since its readers may read
                    // past the last byte.
                    o->extradata = static_cast<uint8_t *>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
                    memcpy(o->extradata, sets, size);
                    o->extradata_size = int(size);
                }
            }
            // Fails before the header is written, so the sink has received nothing yet.
            if (av_->outStream->codecpar->extradata_size == 0)
                return fail(QStringLiteral("the first key frame carries no parameter sets"));
        }
    } else {
        const AVCodec *decoderCodec = avcodec_find_decoder(par->codec_id);
        const AVCodec *encoderCodec = avcodec_find_encoder_by_name("libx264");
        if (!decoderCodec) return fail(QStringLiteral("no decoder for the recording's codec"));
        if (!encoderCodec) return fail(QStringLiteral("no H.264 encoder (libx264)"));
        av_->decoder.reset(avcodec_alloc_context3(decoderCodec));
        avcodec_parameters_to_context(av_->decoder.get(), par);
        av_->decoder->pkt_timebase = av_->inStream->time_base;
        if ((err = avcodec_open2(av_->decoder.get(), decoderCodec, nullptr)) < 0)
            return fail(QStringLiteral("cannot open the decoder"), err);
        // Checked before the encoder takes its size from here; a side of 1 would round down to 0.
        if (par->width < 2 || par->height < 2) return fail(QStringLiteral("the recording has no picture size"));
        AVCodecContext *enc = avcodec_alloc_context3(encoderCodec);
        av_->encoder.reset(enc);
        enc->width = par->width & ~1;  // 4:2:0 wants even sizes
        enc->height = par->height & ~1;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = av_->inStream->time_base;
        enc->framerate = av_->frameRate;
        // One key frame a second: 25 at 25 fps, and never below 1, even when the rate rounds to 0.
        enc->gop_size = std::max(1, int(std::lround(av_q2d(av_->frameRate) * kEncodedKeyFrameSeconds)));
        // Without B-frames, encoded packets come out in showing order and their decoding times
        // match.
        enc->max_b_frames = 0;
        enc->thread_count = 1;  // many recordings play at once; one core each at most
        // Puts the parameter sets in extradata, where the MP4 header needs them.
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(enc->priv_data, "preset", "ultrafast", 0);
        av_opt_set(enc->priv_data, "tune", "zerolatency", 0);
        if ((err = avcodec_open2(enc, encoderCodec, nullptr)) < 0)
            return fail(QStringLiteral("cannot open the H.264 encoder"), err);
        // Taken from the opened encoder, once its extradata exists.
        avcodec_parameters_from_context(av_->outStream->codecpar, enc);
        av_->converted->format = enc->pix_fmt;
        av_->converted->width = enc->width;
        av_->converted->height = enc->height;
        // Allocated once; encodeFrames makes it writable before each reuse, since the encoder may
        // still hold a reference to the previous picture.
        if (av_frame_get_buffer(av_->converted.get(), 0) < 0) return fail(QStringLiteral("out of memory"));
    }

    AVDictionary *options = nullptr;
    // frag_keyframe cuts a fragment at each key frame, empty_moov writes a header with no samples
    // so nothing has to be patched later, and default_base_moof makes each fragment's offsets
    // relative to its own moof.
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    err = avformat_write_header(out, &options);
    av_dict_free(&options);
    if (err < 0) return fail(QStringLiteral("cannot start the MP4 stream"), err);
    return true;
}

PlaybackPipeline::Step PlaybackPipeline::step() {
    // After the trailer, every further call returns End.
    if (finished_) return Step::End;
    // open failed before the output existed.
    if (!av_->output) return Step::Failed;
    AVPacket *packet = av_->packet.get();
    // The key frame read by open is written first, exactly once.
    if (av_->first) {
        av_packet_move_ref(packet, av_->first.get());
        av_->first.reset();
    } else {
        const int err = av_read_frame(av_->input.get(), packet);
        // No data yet; the caller simply calls again.
        if (err == AVERROR(EAGAIN)) return Step::More;
        // Any other read error ends the playback; when transcoding, a null packet first drains the
        // decoder and the encoder, so the last pictures land before the trailer.
        if (err < 0) {
            // The end, or a file cut off while it was written: what was read plays.
            if (!av_->copy && !encodeFrames(nullptr)) return Step::Failed;
            finished_ = true;
            const int done = av_write_trailer(av_->output.get());
            if (done < 0) {
                fail(QStringLiteral("cannot end the MP4 stream"), done);
                return Step::Failed;
            }
            // Sends what is left in the IO buffer to the sink.
            avio_flush(av_->output->pb);
            return Step::End;
        }
    }
    bool ok = true;
    // Packets of other streams and empty packets are dropped but still count as a step.
    if (packet->stream_index == av_->videoIndex && packet->size > 0)
        ok = av_->copy ? writeCopied(packet) : encodeFrames(packet);
    av_packet_unref(packet);
    return ok ? Step::More : Step::Failed;
}

bool PlaybackPipeline::writeCopied(AVPacket *packet) {
    // AVI keeps only decoding times; a camera's stream has no reordered pictures, so the
    // showing time is the same.
    if (packet->dts == AV_NOPTS_VALUE) packet->dts = packet->pts;
    // A packet with no time at all cannot be placed and is dropped.
    if (packet->dts == AV_NOPTS_VALUE) return true;
    // Packets earlier than the start key frame are dropped, so output times never go negative.
    if (packet->dts < av_->startTs) return true;
    if (packet->pts == AV_NOPTS_VALUE) packet->pts = packet->dts;
    packet->dts -= av_->startTs;
    packet->pts -= av_->startTs;
    // Keeps dts strictly increasing: after lastDts 3600, a packet at 3600 becomes 3601, and its
    // pts is raised with it when needed.
    if (av_->lastDts != AV_NOPTS_VALUE && packet->dts <= av_->lastDts) {
        packet->dts = av_->lastDts + 1;
        packet->pts = std::max(packet->pts, packet->dts);
    }
    av_->lastDts = packet->dts;
    // A missing duration becomes one picture's length, so every sample has a length.
    if (packet->duration <= 0) packet->duration = av_->frameTicks;
    // The output has a single stream, index 0.
    packet->stream_index = 0;
    // The byte position in the input file means nothing in the output.
    packet->pos = -1;
    av_packet_rescale_ts(packet, av_->inStream->time_base, av_->outStream->time_base);
    const int err = av_write_frame(av_->output.get(), packet);
    return err >= 0 || fail(QStringLiteral("cannot write the MP4 stream"), err);
}

bool PlaybackPipeline::encodeFrames(AVPacket *packet) {
    int err = avcodec_send_packet(av_->decoder.get(), packet);
    if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF) return true;  // a broken picture: skip it
    AVFrame *frame = av_->decoded.get();
    while ((err = avcodec_receive_frame(av_->decoder.get(), frame)) >= 0) {
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame->pts;
        // A picture showing before the start key frame's time is decoded but not encoded.
        const bool early = ts != AV_NOPTS_VALUE && ts < av_->startTs;
        if (!early) {
            // A picture without a time goes one picture after the last: frameTicks 3600 and
            // lastDts 7200 give 10800.
            ts = ts == AV_NOPTS_VALUE ? av_->lastDts + av_->frameTicks : ts - av_->startTs;
            if (av_->lastDts != AV_NOPTS_VALUE && ts <= av_->lastDts) ts = av_->lastDts + 1;
            av_->lastDts = ts;
            // The decoded picture is converted into converted's size and format before it is
            // encoded.
            if (av_frame_make_writable(av_->converted.get()) < 0 || !av_->scaler.convert(frame, av_->converted.get()))
                return fail(QStringLiteral("cannot convert the picture"));
            av_->converted->pts = ts;
            if ((err = avcodec_send_frame(av_->encoder.get(), av_->converted.get())) < 0)
                return fail(QStringLiteral("cannot encode the picture"), err);
            // Each picture sent is followed by writing whatever packets the encoder has ready.
            if (!writeEncoded()) return false;
        }
        av_frame_unref(frame);
    }
    // With a null packet the decoder was already put into draining at the top, and the loop
    // emptied it; the encoder is drained the same way.
    if (!packet) {
        avcodec_send_frame(av_->encoder.get(), nullptr);
        return writeEncoded();
    }
    return true;
}

bool PlaybackPipeline::writeEncoded() {
    AVPacket *out = av_->encoded.get();
    int err;
    // Stops when the encoder needs more input or is drained; both end codes count as success.
    while ((err = avcodec_receive_packet(av_->encoder.get(), out)) >= 0) {
        out->stream_index = 0;
        if (out->duration <= 0) out->duration = av_->frameTicks;
        // Encoder and input share a time base; rescaling to the output's covers a time base the
        // muxer changed.
        av_packet_rescale_ts(out, av_->encoder->time_base, av_->outStream->time_base);
        err = av_write_frame(av_->output.get(), out);
        av_packet_unref(out);
        if (err < 0) return fail(QStringLiteral("cannot write the MP4 stream"), err);
    }
    return true;
}

}  // namespace vc
