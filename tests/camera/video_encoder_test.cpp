// The recording encoder's input from a JPEG camera: every full-range sample reaches the
// limited range exactly (the vector rows and their scalar tails alike), and the 4:2:0 chroma
// the XviD file holds is the mean of each pair of the camera's chroma rows, not one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "camera/capture/codec_list.h"
#include "camera/capture/range_convert.h"
#include "camera/capture/video_encoder.h"

namespace vc {
namespace {

// Full-range 4:2:2 as a USB camera's JPEG decodes: grey luma, chroma rows alternating
// between `even` and `odd`.
FramePtr stripedPicture(int width, int height, uint8_t even, uint8_t odd) {
    FramePtr f = makeFrame();
    f->format = AV_PIX_FMT_YUVJ422P;
    f->width = width;
    f->height = height;
    f->color_range = AVCOL_RANGE_JPEG;
    if (av_frame_get_buffer(f.get(), 0) < 0) return {};
    for (int y = 0; y < height; ++y) {
        std::fill_n(f->data[0] + y * f->linesize[0], width, uint8_t(128));
        for (int p = 1; p <= 2; ++p) std::fill_n(f->data[p] + y * f->linesize[p], width / 2, y % 2 ? odd : even);
    }
    return f;
}

TEST(VideoEncoder, EveryFullRangeSampleReachesTheLimitedRange) {
    // The ends of both ranges and the chroma centre, independent of the formulas.
    EXPECT_EQ(limitedLuma(0), 16);
    EXPECT_EQ(limitedLuma(255), 235);
    EXPECT_EQ(limitedChroma(0), 16);
    EXPECT_EQ(limitedChroma(128), 128);
    EXPECT_EQ(limitedChroma(255), 240);
    for (int v = 1; v < 256; ++v) {
        ASSERT_GE(limitedLuma(uint8_t(v)), limitedLuma(uint8_t(v - 1)));
        ASSERT_EQ(limitedChroma(uint8_t(v)) - 128, 128 - limitedChroma(uint8_t(256 - v)));
    }

    // 38 wide: two 16-sample blocks and a tail in luma, one block and a tail in chroma;
    // 7 high: the last 4:2:2 chroma row has no partner. Every value 0..255 appears.
    constexpr int kWidth = 38, kHeight = 7;
    for (const AVPixelFormat format : {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        FramePtr src = makeFrame(), dst = makeFrame();
        src->format = format;
        dst->format = AV_PIX_FMT_YUV420P;
        src->width = dst->width = kWidth;
        src->height = dst->height = kHeight;
        ASSERT_GE(av_frame_get_buffer(src.get(), 0), 0);
        ASSERT_GE(av_frame_get_buffer(dst.get(), 0), 0);
        const int chromaRows = format == AV_PIX_FMT_YUVJ422P ? kHeight : (kHeight + 1) / 2;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) src->data[0][y * src->linesize[0] + x] = uint8_t(y * kWidth + x);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < chromaRows; ++y)
                for (int x = 0; x < (kWidth + 1) / 2; ++x)
                    src->data[p][y * src->linesize[p] + x] = uint8_t(p * 101 + y * 37 + x * 13);
        ASSERT_TRUE(jpegTo420(src.get(), dst.get()));

        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(dst->data[0][y * dst->linesize[0] + x], limitedLuma(uint8_t(y * kWidth + x)))
                    << "luma " << x << "," << y;
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < (kHeight + 1) / 2; ++y)
                for (int x = 0; x < (kWidth + 1) / 2; ++x) {
                    auto at = [&](int row) { return src->data[p][std::min(row, chromaRows - 1) * src->linesize[p] + x]; };
                    const int full = format == AV_PIX_FMT_YUVJ422P ? (at(2 * y) + at(2 * y + 1) + 1) / 2 : at(y);
                    ASSERT_EQ(dst->data[p][y * dst->linesize[p] + x], limitedChroma(uint8_t(full)))
                        << "plane " << p << " at " << x << "," << y;
                }
    }

    FramePtr other = makeFrame(), dst = makeFrame();
    other->format = AV_PIX_FMT_RGB24;
    dst->format = AV_PIX_FMT_YUV420P;
    EXPECT_FALSE(jpegTo420(other.get(), dst.get()));
}

TEST(VideoEncoder, FourTwoTwoChromaRowsBecomeTheirMean) {
    const auto &choices = videoCodecChoices();
    const auto xvid = std::find_if(choices.begin(), choices.end(),
                                   [](const VideoCodecChoice &c) { return c.kind == VideoCodecKind::Xvid; });
    ASSERT_NE(xvid, choices.end());
    constexpr int kWidth = 320, kHeight = 240;
    VideoEncoder encoder;
    QString error;
    ASSERT_TRUE(encoder.open(*xvid, kWidth, kHeight, 25, 75, RecordingContainer::Avi, &error)) << error.toStdString();

    // Full-range 64 and 192 average to 128, which stays 128 in limited range; either row
    // alone would be about 72 or 184.
    const FramePtr picture = stripedPicture(kWidth, kHeight, 64, 192);
    ASSERT_TRUE(picture);
    std::vector<PacketPtr> packets;
    auto keep = [&](AVPacket *p) {
        packets.push_back(makePacket());
        return av_packet_ref(packets.back().get(), p) >= 0;
    };
    ASSERT_TRUE(encoder.encode(picture.get(), 0, true, keep));
    ASSERT_TRUE(encoder.flush(keep));
    ASSERT_FALSE(packets.empty());

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    ASSERT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
    ASSERT_GE(avcodec_send_packet(decoder.get(), packets.front().get()), 0);
    avcodec_send_packet(decoder.get(), nullptr);
    FramePtr decoded = makeFrame();
    ASSERT_GE(avcodec_receive_frame(decoder.get(), decoded.get()), 0);
    ASSERT_EQ(decoded->format, AV_PIX_FMT_YUV420P);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < kHeight / 2; y += 7)
            for (int x = 0; x < kWidth / 2; x += 7)
                ASSERT_LE(std::abs(decoded->data[p][y * decoded->linesize[p] + x] - 128), 3)
                    << "plane " << p << " at " << x << "," << y;
}

}  // namespace
}  // namespace vc
