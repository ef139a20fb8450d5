// The recording encoder's input from a 4:2:2 camera: the 4:2:0 chroma the XviD file holds
// is the mean of each pair of the camera's chroma rows, not one of the two rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "camera/capture/codec_list.h"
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

TEST(VideoEncoder, FourTwoTwoChromaRowsBecomeTheirMean) {
    const auto &choices = videoCodecChoices();
    const auto xvid = std::find_if(choices.begin(), choices.end(),
                                   [](const VideoCodecChoice &c) { return c.kind == VideoCodecKind::Xvid; });
    ASSERT_NE(xvid, choices.end());
    constexpr int kWidth = 320, kHeight = 240;
    VideoEncoder encoder;
    QString error;
    ASSERT_TRUE(encoder.open(*xvid, kWidth, kHeight, 25, 75, &error)) << error.toStdString();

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
