/*
 * Builds the frameless main window and keeps it in step with the station core. The video area
 * holds kSlots camera tiles and the map panel; the side panel holds the window buttons, the sensor
 * lights, the four view buttons, the setup button and the resize grip; the page control stays
 * hidden. The constructor wires each camera slot's change to paintSlot and each tile's FTP, REC
 * and ARM panels to the core's toggles. startUp must follow construction to load the language, run
 * the core's start-up and restore geometry and view. The checked view button and station_.view()
 * hold the current layout; maximizeTag_ and boundsBeforeMaximise_ carry the maximise state between
 * toggles.
 */
#include "ui/form_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "ftp/ftp_uploader.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/capture_view.h"
#include "ui/centre_pages.h"
#include "ui/centre_link.h"
#include "ui/caption_pass.h"
#include "ui/glyphs.h"
#include "alarm/arming_control.h"
#include "camera/camera_slots.h"
#include "recording/recording_control.h"
#include "ui/log_view.h"
#include "ui/qt_language.h"
#include "ui/map_controller.h"
#include "sensors/sensor_inputs.h"
#include "ui/slot_colours.h"
#include "ui/monitors.h"
#include "ui/panel.h"

namespace vc {
namespace {

// Width of the side panel at the right edge; the video area gets the window width minus this.
constexpr int kSideWidth = 65;
// Height of the title bar at the foot of each tile; the video gets the tile height minus this.
constexpr int kTitleBarHeight = 16;
const QColor kVideoColour(0x6F, 0x6F, 0x6F);
const QColor kTileColour(0x44, 0x44, 0x44);
const QColor kIdleLight(0x00, 0x42, 0x00);
const QColor kButtonGrey(0x80, 0x80, 0x80);

// The grip at the foot of the side panel: dragging it resizes the frameless window.
class ResizeGrip : public QWidget {
public:
    // Set by buildSidePanel to resize the window so its bottom-right corner follows the pointer;
    // while unset, drags do nothing.
    std::function<void(QPoint globalPos)> dragged;
    explicit ResizeGrip(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Image_Resize"));
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void mouseMoveEvent(QMouseEvent *e) override {
        // Only drags with the left button held are passed on, as global screen positions.
        if ((e->buttons() & Qt::LeftButton) && dragged) dragged(e->globalPosition().toPoint());
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(QColor(160, 160, 160));
        // Three hatch lines, for i = 3, 7 and 11, each from the right edge down to the bottom
        // edge.
        for (int i = 3; i < 12; i += 4) p.drawLine(width() - 1, i, i, height() - 1);
    }
};

}  // namespace

// The window is frameless, so it brings its own minimise, maximise and exit buttons and is dragged
// by the side panel.
MainWindow::MainWindow(Station &station) : QWidget(nullptr, Qt::FramelessWindowHint), station_(station) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Vigilcore"));
    setWindowIcon(glyphIcon(Glyph::Station, 32));
    // The same size that toggleMaximised falls back to when no monitor is reported.
    resize(1378, 887);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setAutoFillBackground(true);

    // Order matters: MapController needs mapPanel_, floorPicture_ and videoArea_, and
    // makeSetupCentre needs pages_ and centreLink_, so the three build steps must come first.
    buildVideoArea();
    buildSidePanel();
    buildPages();
    map_ = new MapController(station_, mapPanel_, floorPicture_, videoArea_, this);
    centreLink_ = new CentreLink(this);
    connect(centreLink_, &CentreLink::logRequested, this, &MainWindow::showLog);
    connect(centreLink_, &CentreLink::buttonStripsShown, this, &MainWindow::showButtonStrips);
    centre_ = makeSetupCentre(station_, *this, *centreLink_, *map_, pages_);

    CameraSlots &cameras = station_.cameras();
    // paintSlot(n) runs once here so each tile shows its slot's state before the slot first emits
    // changed.
    for (int n = 0; n < kSlots; ++n) {
        connect(&cameras.slot(n), &CameraSlot::changed, this, &MainWindow::paintSlot);
        // n is captured by value, so each tile's panel toggles its own slot.
        connect(tiles_[n].rec, &Panel::clicked, this, [this, n] { station_.recording().toggleRecording(n); });
        connect(tiles_[n].arm, &Panel::clicked, this, [this, n] { station_.arming().toggleArmed(n); });
        connect(tiles_[n].ftp, &Panel::clicked, this, [this, n] { station_.ftp().toggleUpload(n); });
        paintSlot(n);
    }

    trayIcon_ = new QSystemTrayIcon(glyphIcon(Glyph::Station, 32), this);
    trayIcon_->setObjectName(QStringLiteral("TrayIcon1"));
    trayIcon_->setToolTip(QStringLiteral("Click to restore Vigilcore window"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Only a click or a double click restores the window; other activation reasons are
        // ignored.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) trayIconClicked();
    });

    // The lambda captures this, which is why the destructor clears it again.
    station_.confirmExit = [this](const QString &question) {
        // Nobody can answer a question on the offscreen platform: the request stands.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
        return QMessageBox::question(this, QStringLiteral("Vigilcore"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    connect(&station_.log(), &EventLog::lineLogged, logView_, [this](const LogLine &line) {
        // Only lines that station_.showsOnScreen accepts reach the on-screen log; the others are
        // dropped here.
        if (station_.showsOnScreen(line)) logView_->appendLine(line);
    });
    connect(&station_, &Station::exiting, this, [this] { trayIcon_->hide(); });
    // The icon is shown from the start when a tray exists; minimiseWindow shows it again before
    // hiding the window.
    if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();
}

// Clears the callback so the station cannot call into a destroyed window.
MainWindow::~MainWindow() { station_.confirmExit = nullptr; }

void MainWindow::buildVideoArea() {
    // Tiles are only created and styled here; showGrid and layoutTile give them their geometry
    // later.
    videoArea_ = new Panel(QStringLiteral("P_Video"), this);
    videoArea_->setColor(kVideoColour);
    for (int n = 0; n < kSlots; ++n) {
        Tile &t = tiles_[n];
        const QString num = QString::number(n);
        t.tile = new Panel(QStringLiteral("P") + num, videoArea_);
        t.tile->setColor(kTileColour);
        auto *view = new CaptureView(t.tile);
        // Each view draws the capture of the slot with the same index.
        view->setControl(&station_.cameras().slot(n).capture());
        t.video = view;
        t.titleBar = new QWidget(t.tile);
        t.titleBar->setAutoFillBackground(true);
        QPalette tp = t.titleBar->palette();
        tp.setColor(QPalette::Window, kTileColour);
        t.titleBar->setPalette(tp);

        t.led = new Panel(QStringLiteral("P_led") + num, t.titleBar);
        t.led->setGeometry(5, 3, 13, 12);
        t.led->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        t.led->setColor(kIdleLight);

        t.title = new QLabel(QStringLiteral("Camera ") + num, t.titleBar);
        t.title->setObjectName(QStringLiteral("L_t") + num);
        t.title->move(32, 1);
        t.title->setStyleSheet(QStringLiteral("color: silver;"));
        QFont f = t.title->font();
        f.setPointSize(8);
        t.title->setFont(f);

        t.osb = new Panel(QStringLiteral("P_osb") + num, t.titleBar);
        t.osb->setColor(kTileColour);
        // Three 48-pixel buttons at left 1, 50 and 99 end at 147, inside the 150-pixel strip that
        // layoutTile sets.
        const struct {
            Panel **slot;
            const char *prefix;
            const char *caption;
            int left;
        } buttons[] = {{&t.ftp, "P_ftp", "FTP", 1}, {&t.rec, "P_rec", "REC", 50}, {&t.arm, "P_arm", "ARM", 99}};
        for (const auto &b : buttons) {
            // Object names join the prefix and the slot number, for example P_rec3 for slot 3.
            auto *button = new Panel(QLatin1String(b.prefix) + num, t.osb, QLatin1String(b.caption));
            button->setGeometry(b.left, 1, 48, 15);
            button->setFrameStyle(QFrame::Box | QFrame::Plain);
            button->setColor(kButtonGrey);
            button->setCursor(Qt::PointingHandCursor);
            QFont bf = button->font();
            bf.setPointSize(8);
            button->setFont(bf);
            *b.slot = button;
        }
    }
    // The map panel sits in the video area but stays hidden until showMap raises it; the floor
    // picture fills it through a zero-margin layout and scales with it.
    mapPanel_ = new Panel(QStringLiteral("P_map"), videoArea_);
    mapPanel_->setColor(Qt::black);
    floorPicture_ = new QLabel(mapPanel_);
    floorPicture_->setObjectName(QStringLiteral("Image_floor"));
    floorPicture_->setScaledContents(true);
    auto *mapLayout = new QVBoxLayout(mapPanel_);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(floorPicture_);
    floorPicture_->setProperty("tag", kKeepCaptionTag);  // a picture, not a caption
    mapPanel_->hide();
}

// The icon is drawn at the button's height and shown 4 pixels smaller each way; a 15 x 14 button
// gets an 11 x 10 icon.
QToolButton *MainWindow::makeSideButton(const QString &name, QWidget *parent, QRect geometry, int glyph) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoRaise(true);
    b->setIcon(glyphIcon(Glyph(glyph), geometry.height()));
    b->setIconSize(geometry.size() - QSize(4, 4));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

void MainWindow::buildSidePanel() {
    // Three blocks: window buttons in the top 19 pixels, the sensor block from y 19 with 237
    // pixels, and the 270-pixel button block that resizeEvent keeps at the bottom.
    sidePanel_ = new Panel(QStringLiteral("P_Side"), this);
    sidePanel_->setColor(kTileColour);
    sidePanel_->setCursor(Qt::SizeAllCursor);
    sidePanel_->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 3px; }"
        "QToolButton:hover { border-color: #8a9099; }"
        "QToolButton:checked { background: #2f6f4f; border-color: #58c08a; }"));
    // The press point is kept in panel coordinates; because the panel moves with the window, each
    // move shifts the window by the pointer's offset from it, for example a press at (10, 50) and
    // a move to (15, 52) moves the window by (5, 2).
    connect(sidePanel_, &Panel::mousePressed, this, [this](QMouseEvent *e) { dragStart_ = e->position().toPoint(); });
    connect(sidePanel_, &Panel::mouseMoved, this, [this](QMouseEvent *e) {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPoint now = e->position().toPoint();
        move(x() + now.x() - dragStart_.x(), y() + now.y() - dragStart_.y());
    });

    auto *sys = new Panel(QStringLiteral("P_SysButton"), sidePanel_);
    sys->setGeometry(0, 0, kSideWidth, 19);
    sys->setColor(kTileColour);
    connect(makeSideButton(QStringLiteral("SB_minimize"), sys, {5, 1, 15, 14}, int(Glyph::Minimize)),
            &QToolButton::clicked, this, &MainWindow::minimiseWindow);
    connect(makeSideButton(QStringLiteral("SB_maximize"), sys, {25, 1, 15, 14}, int(Glyph::Maximize)),
            &QToolButton::clicked, this, &MainWindow::toggleMaximised);
    connect(makeSideButton(QStringLiteral("SB_exit"), sys, {44, 1, 15, 14}, int(Glyph::Exit)),
            &QToolButton::clicked, this, &MainWindow::exitClicked);

    auto *sensors = new Panel(QStringLiteral("P_Sensors"), sidePanel_);
    sensors->setGeometry(0, 19, kSideWidth, 237);
    sensors->setColor(kTileColour);
    auto *arm = new Panel(QStringLiteral("P_arm"), sensors, QStringLiteral("ARM"));
    arm->setGeometry(8, 12, 49, 22);
    arm->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The whole system's arm switch: blinking blue and navy while armed, red while every
    // poll is paused.
    SensorInputs &inputs = station_.sensors();
    // inputs is captured by reference, so each repaint reads the current arm state and blink
    // phase.
    auto paintSystemArm = [this, arm, &inputs] {
        arm->setColor(!station_.arming().systemArmed() ? colours::red
                      : inputs.armLightBright()        ? colours::blue
                                                       : colours::navy);
    };
    paintSystemArm();
    // The switch is repainted on each arm change and on each blink tick.
    connect(&station_.arming(), &ArmingControl::systemArmChanged, arm, paintSystemArm);
    connect(&inputs, &SensorInputs::armLightBlinked, arm, paintSystemArm);
    // Eight lights in two columns of 26 pixels and four rows of 30; light 5 sits at (34, 108) and
    // shows the caption 6.
    for (int s = 0; s < 8; ++s) {
        auto *light = new Panel(QStringLiteral("P_sen") + QString::number(s), sensors, QString::number(s + 1));
        light->setGeometry(8 + (s % 2) * 26, 48 + (s / 2) * 30, 23, 23);
        light->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        light->setColor(colours::sensorGreen);
    }
    // A light is too small for the sensor's name: it keeps its number and shows the name
    // when pointed at.
    connect(&inputs, &SensorInputs::sensorChanged, sensors, [sensors, &inputs](int s) {
        // The light is found by its object name P_sen<s>, so s must be 0 to 7.
        auto *light = sensors->findChild<Panel *>(QStringLiteral("P_sen") + QString::number(s));
        light->setColor(colours::sensorLight(inputs.light(s)));
        light->setToolTip(inputs.caption(s));
    });

    auto *buttons = new Panel(QStringLiteral("P_Buttons"), sidePanel_);
    buttons->setColor(kTileColour);
    buttons->setFixedHeight(270);
    // Each name ends with its tile count; pressViewButton and showGrid read it with mid(3, 2), so
    // SB_16 gives 16 and SB_0 gives 0.
    const struct {
        const char *name;
        int top;
        Glyph glyph;
    } views[] = {{"SB_0", 27, Glyph::Map}, {"SB_4", 68, Glyph::Grid4}, {"SB_9", 108, Glyph::Grid9}, {"SB_16", 148, Glyph::Grid16}};
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = makeSideButton(QLatin1String(views[i].name), buttons, {19, views[i].top, 28, 28}, int(views[i].glyph));
        b->setCheckable(true);
        // Auto-exclusive among the checkable buttons in P_Buttons, so one view button at a time
        // stays pressed; the setup button is not checkable and stays out.
        b->setAutoExclusive(true);
        viewButtons_[i] = b;
        if (i == 0)
            connect(b, &QToolButton::clicked, this, &MainWindow::showMap);
        else
            connect(b, &QToolButton::clicked, this, [this, b] { showGrid(b); });
    }
    // The 16-tile grid is pressed until startUp restores the saved view.
    viewButtons_[3]->setChecked(true);
    connect(makeSideButton(QStringLiteral("SB_Setup"), buttons, {11, 193, 44, 44}, int(Glyph::Setup)),
            &QToolButton::clicked, this, &MainWindow::openSetup);
    auto *grip = new ResizeGrip(buttons);
    grip->setGeometry(52, 257, 11, 11);
    // The new size is the pointer minus the window's top-left; a window at (100, 50) dragged to
    // (900, 650) becomes 800 x 600.
    grip->dragged = [this](QPoint global) { resize(global.x() - x(), global.y() - y()); };
}

void MainWindow::buildPages() {
    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("PGC"));
    pages_ = buildCentrePages(pageTabs, station_.folders().program, QStringLiteral(VIGILCORE_VERSION));
    // logView_ is copied out here, before the constructor connects log lines to it.
    logView_ = pages_.logView_;
    pageTabs->hide();
}

void MainWindow::startUp() {
    {
        // The language's dates from the very first log line: the chosen file is read ahead
        // of the start-up (which loads it again, seeding Lang/ on a first start).
        InterfaceTexts chosen;
        // The language is applied only if the file loads; otherwise Qt keeps its defaults until
        // the core's texts are applied below.
        if (chosen.load(station_.folders().lang() + QStringLiteral("default.lan"))) applyLanguageToQt(chosen.values);
    }
    station_.startUp();
    const InterfaceTexts &texts = station_.texts();
    applyLanguageToQt(texts.values);
    const SystemSettings &settings = station_.settings();
    // Captions are applied only when the texts have lines, so an empty language leaves the
    // built-in captions.
    if (!texts.values.lines().isEmpty()) applyCaptions(this, texts.values);

    // A stored geometry wins; otherwise the window is maximised onto the first monitor.
    if (station_.view().geometryStored)
        setGeometry(station_.view().geometry);
    else
        toggleMaximised();

    if (settings.get(keys::HideCameraStrips))
        for (Tile &t : tiles_) t.osb->hide();

    // The saved view is a tile count: 0 for the map, 4, 9 or 16; viewButton maps any other value
    // to the 16-tile button.
    const int lastView = settings.get(keys::LastView);
    QToolButton *button = viewButton(lastView);
    pressViewButton(button);
    if (lastView == 0)
        showMap();
    else
        showGrid(button);
}

void MainWindow::showStation() {
    activateWindow();
    // The last page built is blankSheet, shown while the centre is closed.
    pageTabs->setCurrentIndex(pageTabs->count() - 1);
    map_->showSteps();
}

// Repaints slot n's tile: the light, the name, and the ARM, REC and FTP panels in blue, red or
// lime when on and grey when off.
void MainWindow::paintSlot(int n) {
    const CameraSlot &s = station_.cameras().slot(n);
    Tile &t = tiles_[n];
    t.led->setColor(colours::light(s.light()));
    t.title->setText(cameraName(s, station_.texts()));
    t.arm->setColor(s.armed() ? colours::blue : colours::grey);
    t.rec->setColor(s.recording() ? colours::red : colours::grey);
    t.ftp->setColor(s.uploadOn() ? colours::lime : colours::grey);
}

QToolButton *MainWindow::viewButton(int tiles) const {
    switch (tiles) {
    case 0: return viewButtons_[0];
    case 4: return viewButtons_[1];
    case 9: return viewButtons_[2];
    // Any count other than 0, 4 or 9 selects the 16-tile button.
    default: return viewButtons_[3];
    }
}

QToolButton *MainWindow::pressedViewButton() const {
    for (QToolButton *b : viewButtons_)
        if (b->isChecked()) return b;
    // Falls back to the 16-tile button when none is checked.
    return viewButtons_[3];
}

void MainWindow::pressViewButton(QToolButton *button) {
    button->setChecked(true);
    // SB_9 gives "9" and the layout 9; SB_0 gives 0, the map.
    const int tiles = button->objectName().mid(3, 2).toInt();
    station_.view().layout = ViewLayout(tiles);
}

// Video on top, a 16-pixel title bar at the foot, the 150-pixel button strip at the bar's right
// end, and the title between x 32 and the strip; for a 300 x 200 tile the video is 300 x 184 and
// the title 118 wide. std::max keeps small tiles from getting negative sizes.
void MainWindow::layoutTile(Tile &t) {
    const int w = t.tile->width(), h = t.tile->height();
    t.video->setGeometry(0, 0, w, std::max(0, h - kTitleBarHeight));
    t.titleBar->setGeometry(0, std::max(0, h - kTitleBarHeight), w, kTitleBarHeight);
    t.osb->setGeometry(std::max(0, w - 150), 0, 150, kTitleBarHeight);
    t.title->resize(std::max(0, w - 32 - 150), 14);
}

void MainWindow::showGrid(QToolButton *button) {
    // The map panel is hidden only while it is a child of the video area.
    if (mapPanel_->parentWidget() == videoArea_) mapPanel_->hide();
    // For SB_0 the pressed button and stored layout stay as they are, and the 4 x 4 grid is laid
    // out.
    if (button != viewButtons_[0]) pressViewButton(button);
    const int v = button->objectName().mid(3, 2).toInt();
    // k is the grid's side: 16 gives 4, 9 gives 3, 4 gives 2, and 0 falls back to the square root
    // of kSlots, 4.
    int k = int(std::sqrt(double(v)));
    if (k == 0) k = int(std::sqrt(double(kSlots)));
    // Cells leave a 1-pixel gap; with a 1313-pixel video area and k = 4, tiles are 327 wide at x
    // 1, 329, 657 and 985.
    const int w = videoArea_->width() / k - 1;
    const int h = videoArea_->height() / k - 1;
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c) {
            // Tiles fill row by row, so with k = 3 slots 0 to 8 show and the loop below hides 9 to
            // 15.
            Tile &t = tiles_[r * k + c];
            t.tile->setGeometry(c * (w + 1) + 1, r * (h + 1) + 1, w, h);
            layoutTile(t);
            t.tile->show();
        }
    }
    for (int n = k * k; n < kSlots; ++n) tiles_[n].tile->hide();
}

// Pressing SB_0 stores the map layout first; a map on the second monitor only needs its window
// shown.
void MainWindow::showMap() {
    pressViewButton(viewButtons_[0]);
    if (map_->isOnSecondMonitor()) {
        map_->mapWindow()->show();  // the map lives on the second monitor: only make sure it shows
        return;
    }
    mapPanel_->setGeometry(videoArea_->rect());
    mapPanel_->show();
    // The panel covers the whole video area and is raised above the tiles.
    mapPanel_->raise();
}

void MainWindow::layOutTiles() {
    // The map view falls back to the 4 x 4 grid here while its button stays pressed.
    QToolButton *b = pressedViewButton();
    showGrid(b == viewButtons_[0] ? viewButtons_[3] : b);
    // showGrid pressed SB_16 and stored its layout; pressing SB_0 again restores the map's button
    // and layout 0.
    if (b == viewButtons_[0]) pressViewButton(b);
}

// Called on every size change, including toggleMaximised and the grip drag: the side panel is
// pinned to the right edge, its button block to the bottom, the video area takes the rest and the
// tiles are laid out again.
void MainWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    sidePanel_->setGeometry(width() - kSideWidth, 0, kSideWidth, height());
    sidePanel_->findChild<Panel *>(QStringLiteral("P_Buttons"))->setGeometry(0, height() - 270, kSideWidth, 270);
    videoArea_->setGeometry(0, 0, width() - kSideWidth, height());
    if (mapPanel_->parentWidget() == videoArea_) mapPanel_->setGeometry(videoArea_->rect());
    layOutTiles();
    rememberGeometry();
}

void MainWindow::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    rememberGeometry();
}

// startUp restores this geometry when station_.view().geometryStored is set.
void MainWindow::rememberGeometry() { station_.view().geometry = geometry(); }

// maximizeTag_ flips between 0 and 1. Maximising saves the current bounds and fills the first
// monitor's size from origin (0, 0); the second call restores the saved bounds.
void MainWindow::toggleMaximised() {
    if (maximizeTag_ == 0) {
        boundsBeforeMaximise_ = geometry();
        const QList<QRect> monitors = monitorRects();
        const QSize size = monitors.isEmpty() ? QSize(1378, 887) : monitors.first().size();
        setGeometry(0, 0, size.width(), size.height());
        maximizeTag_ = 1;
    } else {
        setGeometry(boundsBeforeMaximise_);
        maximizeTag_ = 0;
    }
}

void MainWindow::minimiseWindow() {
    // Without a tray the window is not hidden; a log line is written instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        station_.log().logLine(station_.texts().msg(QStringLiteral("log_no_tray")), grade::Plain);
        return;
    }
    trayIcon_->show();
    hide();
}

void MainWindow::trayIconClicked() {
    show();
    raise();
    activateWindow();
}

void MainWindow::exitClicked() { station_.exitStation(Station::ExitMode::Ask); }

void MainWindow::closeEvent(QCloseEvent *event) {
    // FormCloseQuery: a close request from the desktop asks and saves like the exit button.
    event->setAccepted(station_.exitStation(Station::ExitMode::Ask));
}

// Opening is left to whatever listens on centreLink_.
void MainWindow::openSetup() { emit centreLink_->openRequested(); }

// Connected to centreLink_'s buttonStripsShown, and applied to all kSlots tiles at once.
void MainWindow::showButtonStrips(bool shown) {
    for (const Tile &t : tiles_) t.osb->setVisible(shown);
}

void MainWindow::showLog() {
    // The event browser of the program folder, else the one installed beside this program
    // (a program folder chosen by VIGILCORE_HOME holds no programs); it reads this station's
    // folder whichever it is.
    const QString program = station_.folders().program;
    const QString viewer = QDir(program).filePath(QStringLiteral("logviewer"));
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logviewer"));
    // The first candidate that is an executable file and starts wins.
    for (const QString &candidate : {viewer, installed}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable() &&
            QProcess::startDetached(candidate, {QStringLiteral("--home"), program}))
            return;
    }
    // When neither starts, the log line names the program folder's path.
    station_.log().logLine(station_.texts().msg(QStringLiteral("log_no_viewer")) + viewer, grade::Minor);
}

}  // namespace vc
