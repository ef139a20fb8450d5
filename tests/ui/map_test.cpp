#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include "station/station.h"
#include "map/map_markers.h"
#include "settings/des_cipher.h"
#include "support/wait.h"
#include "ui/form_main.h"
#include "ui/map_controller.h"
#include "ui/monitors.h"
#include "ui/panel.h"

namespace {

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        station = std::make_unique<vc::Station>(vc::ProgramFolders::at(dir.path()));
        form = std::make_unique<vc::MainWindow>(*station);
        form->startUp();
        form->show();
    }
    void TearDown() override { vc::setMonitorsForTesting({}); }
    void useMonitors(QList<QRect> m) {
        vc::setMonitorsForTesting([m] { return m; });
    }

    QTemporaryDir dir;
    std::unique_ptr<vc::Station> station;
    std::unique_ptr<vc::MainWindow> form;
};

}  // namespace

TEST_F(MapTest, MarkersStartInTheirBlocks) {
    auto &map = form->map();
    EXPECT_EQ(map.cameraMarker(0)->geometry(), QRect(13, 18, 41, 16));
    EXPECT_EQ(map.cameraMarker(15)->pos(), QPoint(13 + 48 * 3, 18 + 24 * 3));
    EXPECT_EQ(map.sensorMarker(0)->geometry(), QRect(215, 22, 53, 16));
    EXPECT_EQ(map.sensorMarker(7)->pos(), QPoint(215 + 54 * 3, 22 + 24));
    EXPECT_TRUE(QFileInfo(dir.filePath("Profile/FloorMap.jpg")).size() > 0) << "our default floor plan";
}

TEST_F(MapTest, DraggingAMarkerStoresEveryPlaceAndSavesTheSettings) {
    form->showMap();
    vc::Panel *cam3 = form->map().cameraMarker(3);
    const QPoint before = cam3->pos();
    QTest::mousePress(cam3, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 15), cam3->mapToGlobal(QPointF(45, 15)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cam3, &move);
    QTest::mouseRelease(cam3, Qt::LeftButton, {}, QPoint(45, 15));
    EXPECT_EQ(cam3->pos(), before + QPoint(40, 10));

    auto &settings = station->settings();
    EXPECT_EQ(settings.value("P_MapCam3.left"), QString::number(before.x() + 40));
    EXPECT_EQ(settings.value("P_MapCam3.top"), QString::number(before.y() + 10));
    EXPECT_EQ(settings.value("P_MapSen7.left"), QString::number(215 + 54 * 3));

    // Saved by a worker: the file has the drop's places once it has been written.
    auto savedTop = [this] {
        QFile file(dir.filePath("Profile/system.dat"));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        vc::DesCipher des;
        vc::ValueList saved;
        saved.setText(QString::fromUtf8(des.decryptHex(file.readAll(), "Qorvathin")));
        return saved.value("P_MapCam3.top");
    };
    ASSERT_TRUE(vc::testing::waitUntil([&] { return savedTop() == QString::number(before.y() + 10); }))
        << savedTop().toStdString();

    // The next start puts the marker back where it was dropped.
    vc::Station next(vc::ProgramFolders::at(dir.path()));
    vc::MainWindow nextForm(next);
    nextForm.startUp();
    nextForm.showStation();
    EXPECT_EQ(nextForm.map().cameraMarker(3)->pos(), before + QPoint(40, 10));
}

TEST_F(MapTest, DualMonitorModeMovesTheMapToTheSecondScreen) {
    useMonitors({{0, 0, 1280, 1024}, {1280, 0, 1024, 768}});
    auto &map = form->map();
    QString report;
    EXPECT_TRUE(map.dualMonitorToggled(true, &report));
    ASSERT_NE(map.mapWindow(), nullptr);
    EXPECT_EQ(map.mapWindow()->objectName(), QStringLiteral("FormMap"));
    EXPECT_EQ(map.mapWindow()->geometry(), QRect(1280, 0, 1024, 768));
    EXPECT_TRUE(form->mapPanel()->isVisible());
    const auto &t = station->texts();
    EXPECT_EQ(report, t.msg("msg_monitor1") + "1280x1024, " + t.msg("msg_monitor1_usage") + "\n" +
                          t.msg("msg_monitor2") + "1024x768, " + t.msg("msg_monitor2_usage"));

    // The grid keeps the map shown there; off and on again reuses the same window.
    form->showGrid(form->viewButton(9));
    EXPECT_TRUE(form->mapPanel()->isVisible());
    QWidget *window = map.mapWindow();
    EXPECT_FALSE(map.dualMonitorToggled(false));
    EXPECT_EQ(form->mapPanel()->parentWidget(), form->videoArea());
    EXPECT_TRUE(map.dualMonitorToggled(true));
    EXPECT_EQ(map.mapWindow(), window);
}

TEST_F(MapTest, OneMonitorRefusesDualMode) {
    useMonitors({{0, 0, 1920, 1080}});
    QString report;
    EXPECT_FALSE(form->map().dualMonitorToggled(true, &report));
    EXPECT_EQ(report, station->texts().msg("msg_one_monitor"));
    EXPECT_EQ(form->mapPanel()->parentWidget(), form->videoArea());
}
