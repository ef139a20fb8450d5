// Lights switched on and off in front of a camera: Motion JPEG clips made by
// scripts/light-switch-clips from its table of scenes (lavfi textures and photographs of
// Debian's opencv-doc), brightness steps, noise, clipped areas, JPEG qualities and chroma
// layouts, decoded as the capture worker decodes them and measured by the motion detector
// at each reduction the worker uses. No switch may fire at the default sensitivity; a
// person crossing during or right after one must.
//
// The default run plays the script's cross-section ("ci"); VIGILCORE_LIGHT_SET=full plays
// the whole table, VIGILCORE_LIGHT_CLIPS=DIR the clips the script made in DIR beforehand
// (docs/MOTION.md gives the commands and the figures).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "clip_levels.h"
#include "synthetic_scene.h"

namespace vc {
namespace {

using test::alarmsIn;
using test::fires;
using test::kDefaultSensitivity;
using test::levelsOf;

constexpr double kFps = 25.0;

// One clip of the generator's list.
struct Clip {
    QString name;
    bool crossing = false;
    int passes = 1;      // plays of the file, as a looping source plays it
    double switchAt = 0; // the change of light a crossing goes with (s)
    double crossFrom = 0;  // when the block starts entering (s)
    QString file;
};

class LightSwitchClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // Clips made beforehand (the whole table takes minutes to make) or made now.
        QString folder = qEnvironmentVariable("VIGILCORE_LIGHT_CLIPS");
        if (folder.isEmpty()) {
            folder = dir_->path();
            const QString set = qEnvironmentVariable("VIGILCORE_LIGHT_SET", QStringLiteral("ci"));
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral("python3"), {QStringLiteral(VIGILCORE_SOURCE_DIR "/scripts/light-switch-clips"),
                                                folder, QStringLiteral("--set"), set});
            if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return;
        }
        const QDir clips(folder);
        QFile list(clips.filePath(QStringLiteral("clips.tsv")));
        if (!list.open(QIODevice::ReadOnly)) return;
        while (!list.atEnd()) {
            const QStringList f = QString::fromUtf8(list.readLine()).trimmed().split(u'\t');
            if (f.size() < 5) continue;
            clips_.push_back({f[0], f[1] == QLatin1String("cross"), f[2].toInt(), f[3].toDouble(), f[4].toDouble(),
                              clips.filePath(f[0] + QStringLiteral(".avi"))});
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
        clips_.clear();
    }
    static inline QTemporaryDir *dir_ = nullptr;
    static inline std::vector<Clip> clips_;
};

// The reductions the worker decodes a 640 x 480 JPEG camera at: full size (overlay or
// re-encoding), half (a tile watches), an eighth (nobody watches).
constexpr int kShifts[] = {0, 1, 3};
// Every picture measured (a camera of 15 fps or less) or every other one (25 fps).
constexpr int kSteps[] = {1, 2};

TEST_F(LightSwitchClips, ChangesOfLightRaiseNoAlarm) {
    ASSERT_FALSE(clips_.empty()) << "scripts/light-switch-clips made no clips";
    int quiet = 0;
    for (const Clip &c : clips_) {
        if (c.crossing) continue;
        ++quiet;
        int worstLevel = 0, alarms = 0;
        for (const int shift : kShifts) {
            for (const int step : kSteps) {
                const std::vector<int> levels = levelsOf(c.file, shift, step, c.passes);
                ASSERT_GE(levels.size(), size_t(70 * c.passes)) << c.name.toStdString();
                const auto worst = std::max_element(levels.begin(), levels.end());
                worstLevel = std::max(worstLevel, *worst);
                alarms += alarmsIn(levels, kFps);
                EXPECT_FALSE(fires(*worst, kDefaultSensitivity))
                    << c.name.toStdString() << ", decoded at 1/" << (1 << shift) << ", every " << step
                    << " pictures: level " << *worst << " at frame " << (worst - levels.begin());
            }
        }
        std::printf("light clip %s: highest level %d, alarms %d (of 6 plays)\n", qPrintable(c.name), worstLevel, alarms);
    }
    EXPECT_GT(quiet, 0);
}

TEST_F(LightSwitchClips, PersonCrossingDuringOrRightAfterAChangeFires) {
    ASSERT_FALSE(clips_.empty()) << "scripts/light-switch-clips made no clips";
    int crossings = 0;
    for (const Clip &c : clips_) {
        if (!c.crossing) continue;
        ++crossings;
        int fewest = int(kFps);
        for (const int shift : kShifts) {
            for (const int step : kSteps) {
                const std::vector<int> levels = levelsOf(c.file, shift, step);
                ASSERT_GE(levels.size(), size_t(70)) << c.name.toStdString();
                // From the change, or from when the whole block is in view if that is later,
                // to half a second on: the alarm's poll (every 0.1 s) must see motion, so most
                // of these frames fire.
                const double inView = c.crossFrom + 60.0 / 320.0;
                const size_t from = size_t(std::max(c.switchAt, inView) * kFps + 0.5);
                const size_t to = std::min(levels.size(), from + size_t(kFps / 2));
                const auto firing = std::count_if(levels.begin() + from, levels.begin() + to,
                                                  [](int l) { return fires(l, kDefaultSensitivity); });
                fewest = std::min(fewest, int(firing));
                EXPECT_GE(firing, long(to - from) / 2)
                    << c.name.toStdString() << ", decoded at 1/" << (1 << shift) << ", every " << step << " pictures";
            }
        }
        std::printf("crossing clip %s: at least %d of 12 frames fire\n", qPrintable(c.name), fewest);
    }
    EXPECT_GT(crossings, 0);
}

}  // namespace
}  // namespace vc
