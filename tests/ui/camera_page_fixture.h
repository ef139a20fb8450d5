#pragma once
// A started station window on synthetic cameras, with the camera setup page's boxes and
// questions caught: what each one said, and the answers the test gives in order.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QWidget>

#include "camera/camera_slots.h"
#include "settings/text_encoding.h"
#include "station/station.h"
#include "support/station_fixture.h"
#include "ui/form_main.h"
#include "ui/mask_areas.h"
#include "ui/monitors.h"
#include "ui/page_camera.h"
#include "ui/panel.h"
#include "ui/setup_centre.h"

namespace vc {

// True when `view` paints more than one colour: a camera's picture rather than an empty
// tile of one colour.
inline bool paintsAPicture(QWidget &view) {
    const QImage shot = view.grab().toImage();
    if (shot.isNull()) return false;
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    return colours.size() > 1;
}

// The live test profile of `device` with some keys set to other values.
inline QString profileOf(int device, std::initializer_list<std::pair<const char *, const char *>> keys) {
    ValueList p;
    p.setText(testing::liveProfile(device));
    for (const auto &[key, value] : keys) p.setValue(QLatin1String(key), QLatin1String(value));
    return p.text();
}

class CameraPageTest : public ::testing::Test {
protected:
    void SetUp() override { setMonitorsForTesting([] { return QList<QRect>{{0, 0, 1920, 1080}}; }); }
    void TearDown() override {
        form.reset();
        fixture.reset();
        setMonitorsForTesting({});
    }

    // A fresh station with one synthetic camera per `sources` entry and the given profiles,
    // its window started and its cameras up.
    void start(const QStringList &sources, const QMap<int, QString> &profiles) {
        form.reset();
        fixture.reset();
        infos.clear();
        warnings.clear();
        errors.clear();
        questions.clear();
        answers.clear();
        beeps = 0;
        fixture = std::make_unique<testing::StationFixture>(sources);
        for (auto it = profiles.begin(); it != profiles.end(); ++it) fixture->writeProfile(it.key(), it.value());
        if (profiles.isEmpty()) fixture->writeProfile(15, QStringLiteral("TITLE=Camera 15\r\nV_DEV=-1\r\n"));  // no first run
        station = fixture->station.get();
        form = std::make_unique<MainWindow>(*station);
        form->startUp();
        ASSERT_TRUE(testing::waitUntil([this] { return station->cameras().devices().isLoaded(); }, 10000));
        station->startCamerasNow();
        CameraPage &p = page();
        p.infoBox = [this](const QString &t) { infos << t; };
        p.warningBox = [this](const QString &t) { warnings << t; };
        p.errorBox = [this](const QString &t) { errors << t; };
        p.askYesNo = [this](const QString &t) {
            questions << t;
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        p.beep = [this] { ++beeps; };
        p.masks().beep = [this] { ++beeps; };
        form->centre().openSetup();
        form->centre().pages().cameraButton->click();
    }

    CameraPage &page() { return form->centre().cameraPage(); }
    QString msg(const char *key) const { return station->texts().msg(QLatin1String(key)); }
    // The operator picks camera n from the list.
    void select(int n) {
        page().listCameras();
        page().controls().cameraCombo->setCurrentIndex(n);
        page().cameraChosen(n);
    }
    ValueList storedProfile(int n) const {
        ValueList p;
        QFile f(station->cameras().profilePath(n));
        if (f.open(QIODevice::ReadOnly)) p.setText(decodeStoredText(f.readAll()));
        return p;
    }
    // A drag on the still preview from `from` to `to` with the left button.
    void drag(QPoint from, QPoint to) {
        MaskAreas &m = page().masks();
        m.previewPressed(Qt::LeftButton, from.x(), from.y());
        m.previewDragged(Qt::LeftButton, to.x(), to.y());
        m.previewReleased(Qt::LeftButton);
    }

    std::unique_ptr<testing::StationFixture> fixture;
    Station *station = nullptr;
    std::unique_ptr<MainWindow> form;
    QStringList infos, warnings, errors, questions;
    QList<bool> answers;
    int beeps = 0;
};

// The mask cases share the fixture.
class CameraMasksTest : public CameraPageTest {};

}  // namespace vc
