// Camera JPEG through TurboJPEG: every subsampling cameras send, every reduction the capture
// worker asks for, against FFmpeg's decoder of the same picture; and the pictures TurboJPEG
// leaves to FFmpeg still decode.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "camera/capture/frame_decoder.h"
#include "camera/capture/jpeg_decoder.h"

namespace vc {
namespace {

// One JPEG of a test picture in `pixelFormat`, 650 x 490 so the reductions round up.
QByteArray makeJpeg(const QTemporaryDir &dir, const char *pixelFormat) {
    // Each pixel format writes its own file name, so the cases do not overwrite one another in the
    // shared directory.
    const QString file = dir.filePath(QString::fromLatin1(pixelFormat) + QStringLiteral(".jpg"));
    // The exit code is ignored here. A failed run leaves no readable file, the function then
    // returns an empty array, and the caller asserts against that.
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=s=650x490"),
                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                       QString::fromLatin1(pixelFormat), QStringLiteral("-q:v"), QStringLiteral("3"), file});
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

PacketPtr packetOf(const QByteArray &data) {
    PacketPtr p = makePacket();
    // av_new_packet sizes the payload to exactly data.size() bytes (plus FFmpeg's padding), which
    // memcpy then fills.
    av_new_packet(p.get(), int(data.size()));
    memcpy(p->data, data.constData(), size_t(data.size()));
    return p;
}

// FFmpeg's full-size luma, averaged over 2^shift squares.
double meanDifferenceToFfmpeg(const QByteArray &jpeg, const AVFrame *reduced, int shift) {
    // The same JPEG is decoded at full size with FFmpeg's MJPEG decoder, to serve as the reference
    // for the reduced picture.
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    // On any failure 1e9 is returned, so the caller's "less than 3.0" check fails instead of
    // passing by accident.
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return 1e9;
    PacketPtr p = packetOf(jpeg);
    FramePtr full = makeFrame();
    if (avcodec_send_packet(ctx.get(), p.get()) < 0 || avcodec_receive_frame(ctx.get(), full.get()) < 0) return 1e9;
    // n is the side of the square of full-size samples behind one reduced sample. For example,
    // shift 2 gives 4 x 4 = 16 luma values averaged.
    const int n = 1 << shift;
    double sum = 0;
    int count = 0;
    // The last reduced row and column are skipped, and so is any block running past the full
    // picture. Those edge samples come from partial blocks after rounding up. At shift 3, x stops
    // at 80, whose block ends at 648, within the width of 650.
    for (int y = 0; y + 1 < reduced->height && (y + 1) * n <= full->height; ++y)
        for (int x = 0; x + 1 < reduced->width && (x + 1) * n <= full->width; ++x) {
            int s = 0;
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx) s += full->data[0][(y * n + dy) * full->linesize[0] + x * n + dx];
            // The measure is the absolute difference in luma levels between the block average and
            // the reduced sample, which the caller averages over all blocks.
            sum += std::fabs(double(s) / (n * n) - reduced->data[0][y * reduced->linesize[0] + x]);
            ++count;
        }
    // An empty comparison (count zero) also yields the failing 1e9.
    return count ? sum / count : 1e9;
}

TEST(JpegDecoder, EverySubsamplingAtEveryReductionMatchesFfmpeg) {
    QTemporaryDir dir;
    struct Case {
        const char *pixelFormat;
        AVPixelFormat decoded;
    };
    // Each chroma subsampling must come out in the full-range planar format that matches it.
    const Case cases[] = {{"yuvj420p", AV_PIX_FMT_YUVJ420P}, {"yuvj422p", AV_PIX_FMT_YUVJ422P}, {"yuvj444p", AV_PIX_FMT_YUVJ444P}};
    for (const Case &c : cases) {
        const QByteArray jpeg = makeJpeg(dir, c.pixelFormat);
        ASSERT_FALSE(jpeg.isEmpty()) << c.pixelFormat;
        JpegDecoder decoder;
        // Shifts 0 to 3 are the scales 1, 1/2, 1/4 and 1/8. The one decoder is reused across all
        // four.
        for (int shift = 0; shift <= 3; ++shift) {
            PacketPtr p = packetOf(jpeg);
            FramePtr frame = makeFrame();
            ASSERT_TRUE(decoder.decode(p.get(), shift, frame.get())) << c.pixelFormat << " 1/" << (1 << shift);
            EXPECT_EQ(frame->format, c.decoded) << c.pixelFormat;
            // Sizes round up. At shift 3, (650 + 7) >> 3 = 82 and (490 + 7) >> 3 = 62.
            EXPECT_EQ(frame->width, (650 + (1 << shift) - 1) >> shift);
            EXPECT_EQ(frame->height, (490 + (1 << shift) - 1) >> shift);
            EXPECT_EQ(frame->color_range, AVCOL_RANGE_JPEG);
            EXPECT_LT(meanDifferenceToFfmpeg(jpeg, frame.get(), shift), 3.0) << c.pixelFormat << " 1/" << (1 << shift);
        }
    }
}

TEST(JpegDecoder, PicturesItLeavesOrRefusesDoNotBreakTheCamera) {
    QTemporaryDir dir;
    // A one-component JPEG, as monochrome cameras send.
    QImage greyImage(650, 490, QImage::Format_Grayscale8);
    for (int y = 0; y < greyImage.height(); ++y)
        for (int x = 0; x < greyImage.width(); ++x) greyImage.scanLine(y)[x] = uchar((x ^ y) & 0xff);
    QByteArray grey;
    QBuffer buffer(&grey);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(greyImage.save(&buffer, "JPEG", 80));
    const QByteArray colour = makeJpeg(dir, "yuvj422p");
    struct Case {
        const char *name;
        QByteArray data;
        bool turboTakes;           // TurboJPEG gives a picture
        bool frameDecoderDecodes;  // the camera's decoder gives one (through FFmpeg if need be)
    };
    // The grey JPEG is refused by TurboJPEG but decoded by FrameDecoder. The 4000 bytes of one
    // repeated value are decoded by neither.
    const Case cases[] = {
        {"grey JPEG, left to FFmpeg", grey, false, true},
        {"not a JPEG at all", QByteArray(4000, '\x5a'), false, false},
    };
    for (const Case &c : cases) {
        JpegDecoder jpeg;
        PacketPtr p = packetOf(c.data);
        FramePtr frame = makeFrame();
        // The direct TurboJPEG call at full scale must succeed for exactly the pictures it takes.
        EXPECT_EQ(jpeg.decode(p.get(), 0, frame.get()), c.turboTakes) << c.name;

        AVCodecParameters *par = avcodec_parameters_alloc();
        // These parameters describe a 650 x 490 MJPEG video stream for FrameDecoder::open.
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_MJPEG;
        par->width = 650;
        par->height = 490;
        FrameDecoder decoder;
        ASSERT_TRUE(decoder.open(par, 0));
        avcodec_parameters_free(&par);
        const bool decoded = decoder.decode(p.get(), frame.get());
        EXPECT_EQ(decoded, c.frameDecoderDecodes) << c.name;
        if (decoded) {
            // A picture that decodes, by whichever path, must be planar YUV at the source width.
            EXPECT_TRUE(FrameDecoder::isPlanarYuv(frame->format)) << c.name;
            EXPECT_EQ(frame->width, 650);
        }
        // The next good picture decodes again.
        PacketPtr good = packetOf(colour);
        EXPECT_TRUE(decoder.decode(good.get(), frame.get())) << "after " << c.name;
    }
}

}  // namespace
}  // namespace vc
