// Lights switched on and off in front of a camera: Motion JPEG clips made by
// scripts/light-switch-clips from its table of scenes (lavfi textures and photographs of
// Debian's opencv-doc), brightness steps, noise, clipped areas, JPEG qualities and chroma
// layouts, decoded as the capture worker decodes them and measured by the motion detector
// at each reduction the worker uses. No switch may fire at the default sensitivity; a
// person crossing during or right after one must, and so must real people stepping into an
// empty scene.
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
    enum class Kind { Quiet, Crossing, Entering };
    QString name;
    Kind kind = Kind::Quiet;
    int passes = 1;      // plays of the file, as a looping source plays it
    double switchAt = 0; // the change of light a crossing goes with; when people enter (s)
    double crossFrom = 0;  // when the block starts entering (s)
    QString file;
    double fps = kFps;
    bool crossing() const { return kind == Kind::Crossing; }
};

Clip::Kind kindOf(const QString &kind) {
    if (kind == QLatin1String("cross")) return Clip::Kind::Crossing;
    if (kind == QLatin1String("enter")) return Clip::Kind::Entering;
    return Clip::Kind::Quiet;
}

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
            clips_.push_back({f[0], kindOf(f[1]), f[2].toInt(), f[3].toDouble(), f[4].toDouble(),
                              clips.filePath(f[0] + QStringLiteral(".avi")), f.value(6, QStringLiteral("25")).toDouble()});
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
        if (c.kind != Clip::Kind::Quiet) continue;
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
        if (!c.crossing()) continue;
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

// Real people stepping into a square that was empty and still (with sensor noise) for
// seconds: nothing fires before them, they fire within a second of coming in. A camera of
// 10 fps has every picture measured.
TEST_F(LightSwitchClips, PeopleEnteringAnEmptySceneFire) {
    ASSERT_FALSE(clips_.empty()) << "scripts/light-switch-clips made no clips";
    int entering = 0;
    for (const Clip &c : clips_) {
        if (c.kind != Clip::Kind::Entering) continue;
        ++entering;
        for (const int shift : kShifts) {
            const std::vector<int> levels = levelsOf(c.file, shift, 1);
            const size_t in = size_t(c.switchAt * c.fps + 0.5);
            ASSERT_GT(levels.size(), in + size_t(c.fps)) << c.name.toStdString();
            const auto before = std::max_element(levels.begin(), levels.begin() + long(in));
            EXPECT_FALSE(fires(*before, kDefaultSensitivity))
                << c.name.toStdString() << ", decoded at 1/" << (1 << shift) << ": the empty scene fires, level " << *before
                << " at frame " << (before - levels.begin());
            const auto firing = std::count_if(levels.begin() + long(in), levels.begin() + long(in + size_t(c.fps)),
                                              [](int l) { return fires(l, kDefaultSensitivity); });
            EXPECT_GE(firing, long(c.fps) / 2) << c.name.toStdString() << ", decoded at 1/" << (1 << shift);
            const int alarms = alarmsIn(levels, c.fps);
            EXPECT_GE(alarms, 1) << c.name.toStdString() << ", decoded at 1/" << (1 << shift);
            std::printf("entering clip %s at 1/%d: highest level before %d, %ld of %d pictures fire in the first second, "
                        "%d alarms\n",
                        qPrintable(c.name), 1 << shift, *before, long(firing), int(c.fps), alarms);
        }
    }
    EXPECT_GT(entering, 0) << "the generator's table has no clip of people entering";
}

}  // namespace
}  // namespace vc
