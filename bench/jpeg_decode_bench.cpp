// Camera JPEG decoding, FFmpeg's decoder against TurboJPEG, on the same 640 x 480 4:2:2
// frames (the engine bench's clip: moving test pattern with noise, about 30 KB a frame), at
// each reduction the capture worker uses. CPU time per frame.
//
//   jpeg_decode_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <vector>

#include "camera/capture/av_handles.h"
#include "camera/capture/jpeg_decoder.h"

namespace {

// 100 frames of the clip, as packets.
const std::vector<vc::PacketPtr> &frames() {
    // Built once, on first call, and shared by both benchmarks; the clip in the temporary folder
    // is kept between runs, so ffmpeg runs only when it is missing.
    static std::vector<vc::PacketPtr> packets = [] {
        std::vector<vc::PacketPtr> out;
        const QString clip = QDir::temp().filePath(QStringLiteral("vigilcore_bench_jpeg_frames.avi"));
        if (!QFile::exists(clip))
            QProcess::execute(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                               QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=640x480:rate=25,noise=alls=3:allf=t"), QStringLiteral("-t"),
                               QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuvj422p"), QStringLiteral("-q:v"),
                               QStringLiteral("5"), clip});
        AVFormatContext *raw = nullptr;
        // When the clip cannot be opened, the list stays empty.
        if (avformat_open_input(&raw, clip.toUtf8().constData(), nullptr, nullptr) < 0) return out;
        vc::InputContextPtr input(raw);
        for (;;) {
            vc::PacketPtr p = vc::makePacket();
            // A negative result (end of file or an error) ends the loop; 4 s at 25 fps gives the
            // 100 packets.
            if (av_read_frame(input.get(), p.get()) < 0) break;
            out.push_back(std::move(p));
        }
        return out;
    }();
    return packets;
}

void BM_FfmpegDecode(benchmark::State &state) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    vc::CodecContextPtr ctx(avcodec_alloc_context3(codec));
    ctx->thread_count = 1;
    // The argument 0 to 3 sets lowres, which divides each side by 1 << n; for example 2 decodes
    // 640 x 480 at 160 x 120.
    ctx->lowres = int(state.range(0));
    avcodec_open2(ctx.get(), codec, nullptr);
    vc::FramePtr frame = vc::makeFrame();
    // The index wraps with the modulo, so the 101st iteration decodes packet 0 again.
    size_t i = 0;
    const auto &packets = frames();
    for (auto _ : state) {
        // One packet is sent and one picture received per iteration on a single thread, so the
        // time per iteration is one frame's decode; return codes are not checked.
        avcodec_send_packet(ctx.get(), packets[i++ % packets.size()].get());
        avcodec_receive_frame(ctx.get(), frame.get());
        // The picture's buffers are released each iteration so the same frame can be reused.
        av_frame_unref(frame.get());
    }
    // The label shows the reduction, for example "1/4" for argument 2.
    state.SetLabel("1/" + std::to_string(1 << state.range(0)));
}

void BM_TurboJpegDecode(benchmark::State &state) {
    vc::JpegDecoder decoder;
    vc::FramePtr frame = vc::makeFrame();
    size_t i = 0;
    const auto &packets = frames();
    for (auto _ : state) {
        decoder.decode(packets[i++ % packets.size()].get(), int(state.range(0)), frame.get());
        av_frame_unref(frame.get());
    }
    state.SetLabel("1/" + std::to_string(1 << state.range(0)));
}

}  // namespace

// DenseRange(0, 3) registers the arguments 0, 1, 2 and 3, that is 1/1, 1/2, 1/4 and 1/8.
BENCHMARK(BM_FfmpegDecode)->DenseRange(0, 3);
BENCHMARK(BM_TurboJpegDecode)->DenseRange(0, 3);
BENCHMARK_MAIN();
