#include <gtest/gtest.h>

#include <vector>

#include "camera/capture/synthetic_source.h"

namespace {

struct Picture {
    std::vector<uint8_t> y, u, v;
};

Picture draw(const QString &url, const QString &clock = QString()) {
    const vc::SyntheticOptions o = vc::SyntheticOptions::parse(url);
    vc::SyntheticScene scene(o);
    const int w = o.size.width(), h = o.size.height();
    Picture p{std::vector<uint8_t>(size_t(w) * h), std::vector<uint8_t>(size_t(w / 2) * (h / 2)),
              std::vector<uint8_t>(size_t(w / 2) * (h / 2))};
    scene.draw(0, -1, p.y.data(), w, p.u.data(), p.v.data(), w / 2);
    if (!clock.isEmpty()) scene.drawCaption(clock, p.y.data(), w);
    return p;
}

}  // namespace

TEST(SyntheticScenes, EachDemoCameraLooksDifferent) {
    const QString base = QStringLiteral("synthetic:size=160x120&noise=0");
    const QStringList urls = {base, base + "&scene=stripes", base + "&scene=rings", base + "&scene=bricks",
                              base + "&tint=3070d0", base + "&tint=d09030"};
    std::vector<Picture> pictures;
    for (const QString &url : urls) pictures.push_back(draw(url));
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_TRUE(pictures[i].y != pictures[j].y || pictures[i].u != pictures[j].u ||
                        pictures[i].v != pictures[j].v)
                << urls[i].toStdString() << " vs " << urls[j].toStdString();
    // Without scene options the picture is the neutral checkerboard.
    EXPECT_EQ(pictures[0].u.front(), 120);
    EXPECT_EQ(pictures[0].v.front(), 134);
    EXPECT_EQ(draw(base + "&scene=checker").y, pictures[0].y);
}

TEST(SyntheticScenes, NameAndClockAreDrawnIntoTheTopBand) {
    const QString base = QStringLiteral("synthetic:size=320x240&noise=0");
    const Picture plain = draw(base, QStringLiteral("12:00:00"));
    const Picture named = draw(base + "&label=Hall", QStringLiteral("12:00:00"));
    const Picture clock1 = draw(base + "&label=Hall&clock=1", QStringLiteral("12:00:00"));
    const Picture clock2 = draw(base + "&label=Hall&clock=1", QStringLiteral("12:00:01"));
    EXPECT_EQ(plain.y, draw(base).y);  // no label, no clock: nothing drawn
    EXPECT_NE(named.y, plain.y);
    EXPECT_NE(clock1.y, named.y);
    EXPECT_NE(clock1.y, clock2.y);  // the clock runs
    // Only the top band changes; the scene below stays as it was.
    const int w = 320, band = 240 / 14;
    EXPECT_TRUE(std::equal(clock1.y.begin() + band * w, clock1.y.end(), plain.y.begin() + band * w));
}
