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

constexpr int kSideWidth = 65;
constexpr int kTitleBarHeight = 16;
const QColor kVideoColour(0x6F, 0x6F, 0x6F);
const QColor kTileColour(0x44, 0x44, 0x44);
const QColor kIdleLight(0x00, 0x42, 0x00);
const QColor kButtonGrey(0x80, 0x80, 0x80);

// The grip at the foot of the side panel: dragging it resizes the frameless window.
class ResizeGrip : public QWidget {
public:
    std::function<void(QPoint globalPos)> dragged;
    explicit ResizeGrip(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Image_Resize"));
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void mouseMoveEvent(QMouseEvent *e) override {
        if ((e->buttons() & Qt::LeftButton) && dragged) dragged(e->globalPosition().toPoint());
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(QColor(160, 160, 160));
        for (int i = 3; i < 12; i += 4) p.drawLine(width() - 1, i, i, height() - 1);
    }
};

}  // namespace

TFormMain::TFormMain(Station &station) : QWidget(nullptr, Qt::FramelessWindowHint), station_(station) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Vigilcore"));
    setWindowIcon(glyphIcon(Glyph::Station, 32));
    resize(1378, 887);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setAutoFillBackground(true);

    buildVideoArea();
    buildSidePanel();
    buildPages();
    map_ = new MapController(station_, P_map, Image_floor, P_Video, this);
    centreLink_ = new CentreLink(this);
    connect(centreLink_, &CentreLink::logRequested, this, &TFormMain::SB_LogClick);
    connect(centreLink_, &CentreLink::buttonStripsShown, this, &TFormMain::showButtonStrips);
    centre_ = makeSetupCentre(station_, *this, *centreLink_, *map_, pages_);

    CameraSlots &cameras = station_.cameras();
    for (int n = 0; n < kSlots; ++n) {
        connect(&cameras.slot(n), &CameraSlot::changed, this, &TFormMain::paintSlot);
        connect(tiles_[n].rec, &Panel::clicked, this, [this, n] { station_.recording().P_rec0Click(n); });
        connect(tiles_[n].arm, &Panel::clicked, this, [this, n] { station_.arming().P_arm0Click(n); });
        connect(tiles_[n].ftp, &Panel::clicked, this, [this, n] { station_.ftp().P_ftp0Click(n); });
        paintSlot(n);
    }

    TrayIcon1 = new QSystemTrayIcon(glyphIcon(Glyph::Station, 32), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Click to restore Vigilcore window"));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) TrayIcon1Click();
    });

    station_.confirmExit = [this](const QString &question) {
        // Nobody can answer a question on the offscreen platform: the request stands.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
        return QMessageBox::question(this, QStringLiteral("Vigilcore"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    connect(&station_.log(), &EventLog::lineLogged, RE_Log, [this](const LogLine &line) {
        if (station_.showsOnScreen(line)) RE_Log->appendLine(line);
    });
    connect(&station_, &Station::exiting, this, [this] { TrayIcon1->hide(); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon1->show();
}

TFormMain::~TFormMain() { station_.confirmExit = nullptr; }

void TFormMain::buildVideoArea() {
    P_Video = new Panel(QStringLiteral("P_Video"), this);
    P_Video->setColor(kVideoColour);
    for (int n = 0; n < kSlots; ++n) {
        Tile &t = tiles_[n];
        const QString num = QString::number(n);
        t.tile = new Panel(QStringLiteral("P") + num, P_Video);
        t.tile->setColor(kTileColour);
        auto *view = new CaptureView(t.tile);
        view->setControl(&station_.cameras().slot(n).V);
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
        const struct {
            Panel **slot;
            const char *prefix;
            const char *caption;
            int left;
        } buttons[] = {{&t.ftp, "P_ftp", "FTP", 1}, {&t.rec, "P_rec", "REC", 50}, {&t.arm, "P_arm", "ARM", 99}};
        for (const auto &b : buttons) {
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
    P_map = new Panel(QStringLiteral("P_map"), P_Video);
    P_map->setColor(Qt::black);
    Image_floor = new QLabel(P_map);
    Image_floor->setObjectName(QStringLiteral("Image_floor"));
    Image_floor->setScaledContents(true);
    auto *mapLayout = new QVBoxLayout(P_map);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(Image_floor);
    Image_floor->setProperty("tag", kKeepCaptionTag);  // a picture, not a caption
    P_map->hide();
}

QToolButton *TFormMain::makeSideButton(const QString &name, QWidget *parent, QRect geometry, int glyph) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoRaise(true);
    b->setIcon(glyphIcon(Glyph(glyph), geometry.height()));
    b->setIconSize(geometry.size() - QSize(4, 4));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

void TFormMain::buildSidePanel() {
    P_Side = new Panel(QStringLiteral("P_Side"), this);
    P_Side->setColor(kTileColour);
    P_Side->setCursor(Qt::SizeAllCursor);
    P_Side->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 3px; }"
        "QToolButton:hover { border-color: #8a9099; }"
        "QToolButton:checked { background: #2f6f4f; border-color: #58c08a; }"));
    connect(P_Side, &Panel::mousePressed, this, [this](QMouseEvent *e) { dragStart_ = e->position().toPoint(); });
    connect(P_Side, &Panel::mouseMoved, this, [this](QMouseEvent *e) {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPoint now = e->position().toPoint();
        move(x() + now.x() - dragStart_.x(), y() + now.y() - dragStart_.y());
    });

    auto *sys = new Panel(QStringLiteral("P_SysButton"), P_Side);
    sys->setGeometry(0, 0, kSideWidth, 19);
    sys->setColor(kTileColour);
    connect(makeSideButton(QStringLiteral("SB_minimize"), sys, {5, 1, 15, 14}, int(Glyph::Minimize)),
            &QToolButton::clicked, this, &TFormMain::SB_minimizeClick);
    connect(makeSideButton(QStringLiteral("SB_maximize"), sys, {25, 1, 15, 14}, int(Glyph::Maximize)),
            &QToolButton::clicked, this, &TFormMain::SB_maximizeClick);
    connect(makeSideButton(QStringLiteral("SB_exit"), sys, {44, 1, 15, 14}, int(Glyph::Exit)),
            &QToolButton::clicked, this, &TFormMain::SB_exitClick);

    auto *sensors = new Panel(QStringLiteral("P_Sensors"), P_Side);
    sensors->setGeometry(0, 19, kSideWidth, 237);
    sensors->setColor(kTileColour);
    auto *arm = new Panel(QStringLiteral("P_arm"), sensors, QStringLiteral("ARM"));
    arm->setGeometry(8, 12, 49, 22);
    arm->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The whole system's arm switch: blinking blue and navy while armed, red while every
    // poll is paused.
    SensorInputs &inputs = station_.sensors();
    auto paintSystemArm = [this, arm, &inputs] {
        arm->setColor(!station_.arming().systemArmed() ? colours::red
                      : inputs.armLightBright()        ? colours::blue
                                                       : colours::navy);
    };
    paintSystemArm();
    connect(&station_.arming(), &ArmingControl::systemArmChanged, arm, paintSystemArm);
    connect(&inputs, &SensorInputs::armLightBlinked, arm, paintSystemArm);
    for (int s = 0; s < 8; ++s) {
        auto *light = new Panel(QStringLiteral("P_sen") + QString::number(s), sensors, QString::number(s + 1));
        light->setGeometry(8 + (s % 2) * 26, 48 + (s / 2) * 30, 23, 23);
        light->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        light->setColor(colours::sensorGreen);
    }
    // A light is too small for the sensor's name: it keeps its number and shows the name
    // when pointed at.
    connect(&inputs, &SensorInputs::sensorChanged, sensors, [sensors, &inputs](int s) {
        auto *light = sensors->findChild<Panel *>(QStringLiteral("P_sen") + QString::number(s));
        light->setColor(colours::sensorLight(inputs.light(s)));
        light->setToolTip(inputs.caption(s));
    });

    auto *buttons = new Panel(QStringLiteral("P_Buttons"), P_Side);
    buttons->setColor(kTileColour);
    buttons->setFixedHeight(270);
    const struct {
        const char *name;
        int top;
        Glyph glyph;
    } views[] = {{"SB_0", 27, Glyph::Map}, {"SB_4", 68, Glyph::Grid4}, {"SB_9", 108, Glyph::Grid9}, {"SB_16", 148, Glyph::Grid16}};
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = makeSideButton(QLatin1String(views[i].name), buttons, {19, views[i].top, 28, 28}, int(views[i].glyph));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        viewButtons_[i] = b;
        if (i == 0)
            connect(b, &QToolButton::clicked, this, &TFormMain::SB_0Click);
        else
            connect(b, &QToolButton::clicked, this, [this, b] { SB_4Click(b); });
    }
    viewButtons_[3]->setChecked(true);
    connect(makeSideButton(QStringLiteral("SB_Setup"), buttons, {11, 193, 44, 44}, int(Glyph::Setup)),
            &QToolButton::clicked, this, &TFormMain::SB_SetupClick);
    auto *grip = new ResizeGrip(buttons);
    grip->setGeometry(52, 257, 11, 11);
    grip->dragged = [this](QPoint global) { resize(global.x() - x(), global.y() - y()); };
}

void TFormMain::buildPages() {
    PGC = new QTabWidget(this);
    PGC->setObjectName(QStringLiteral("PGC"));
    pages_ = buildCentrePages(PGC, station_.folders().program, QStringLiteral(VIGILCORE_VERSION));
    RE_Log = pages_.RE_Log;
    PGC->hide();
}

void TFormMain::startUp() {
    {
        // The language's dates from the very first log line: the chosen file is read ahead
        // of the start-up (which loads it again, seeding Lang/ on a first start).
        InterfaceTexts chosen;
        if (chosen.load(station_.folders().lang() + QStringLiteral("default.lan"))) applyLanguageToQt(chosen.Lang);
    }
    station_.startUp();
    const InterfaceTexts &texts = station_.texts();
    applyLanguageToQt(texts.Lang);
    const SystemSettings &settings = station_.settings();
    if (!texts.Lang.lines().isEmpty()) applyCaptions(this, texts.Lang);

    if (station_.view().geometryStored)
        setGeometry(station_.view().geometry);
    else
        SB_maximizeClick();

    if (settings.get(keys::HideCameraStrips))
        for (Tile &t : tiles_) t.osb->hide();

    const int lastView = settings.get(keys::LastView);
    QToolButton *button = viewButton(lastView);
    pressViewButton(button);
    if (lastView == 0)
        SB_0Click();
    else
        SB_4Click(button);
}

void TFormMain::FormShow() {
    activateWindow();
    PGC->setCurrentIndex(PGC->count() - 1);
    map_->showSteps();
}

void TFormMain::paintSlot(int n) {
    const CameraSlot &s = station_.cameras().slot(n);
    Tile &t = tiles_[n];
    t.led->setColor(colours::light(s.light()));
    t.title->setText(cameraName(s, station_.texts()));
    t.arm->setColor(s.armed() ? colours::blue : colours::grey);
    t.rec->setColor(s.recording() ? colours::red : colours::grey);
    t.ftp->setColor(s.uploadOn() ? colours::lime : colours::grey);
}

QToolButton *TFormMain::viewButton(int tiles) const {
    switch (tiles) {
    case 0: return viewButtons_[0];
    case 4: return viewButtons_[1];
    case 9: return viewButtons_[2];
    default: return viewButtons_[3];
    }
}

QToolButton *TFormMain::pressedViewButton() const {
    for (QToolButton *b : viewButtons_)
        if (b->isChecked()) return b;
    return viewButtons_[3];
}

void TFormMain::pressViewButton(QToolButton *button) {
    button->setChecked(true);
    const int tiles = button->objectName().mid(3, 2).toInt();
    station_.view().layout = ViewLayout(tiles);
}

void TFormMain::layoutTile(Tile &t) {
    const int w = t.tile->width(), h = t.tile->height();
    t.video->setGeometry(0, 0, w, std::max(0, h - kTitleBarHeight));
    t.titleBar->setGeometry(0, std::max(0, h - kTitleBarHeight), w, kTitleBarHeight);
    t.osb->setGeometry(std::max(0, w - 150), 0, 150, kTitleBarHeight);
    t.title->resize(std::max(0, w - 32 - 150), 14);
}

void TFormMain::SB_4Click(QToolButton *button) {
    if (P_map->parentWidget() == P_Video) P_map->hide();
    if (button != viewButtons_[0]) pressViewButton(button);
    const int v = button->objectName().mid(3, 2).toInt();
    int k = int(std::sqrt(double(v)));
    if (k == 0) k = int(std::sqrt(double(kSlots)));
    const int w = P_Video->width() / k - 1;
    const int h = P_Video->height() / k - 1;
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c) {
            Tile &t = tiles_[r * k + c];
            t.tile->setGeometry(c * (w + 1) + 1, r * (h + 1) + 1, w, h);
            layoutTile(t);
            t.tile->show();
        }
    }
    for (int n = k * k; n < kSlots; ++n) tiles_[n].tile->hide();
}

void TFormMain::SB_0Click() {
    pressViewButton(viewButtons_[0]);
    if (map_->isOnSecondMonitor()) {
        map_->mapWindow()->show();  // the map lives on the second monitor: only make sure it shows
        return;
    }
    P_map->setGeometry(P_Video->rect());
    P_map->show();
    P_map->raise();
}

void TFormMain::FormResize() {
    // The map view falls back to the 4 x 4 grid here while its button stays pressed.
    QToolButton *b = pressedViewButton();
    SB_4Click(b == viewButtons_[0] ? viewButtons_[3] : b);
    if (b == viewButtons_[0]) pressViewButton(b);
}

void TFormMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    P_Side->setGeometry(width() - kSideWidth, 0, kSideWidth, height());
    P_Side->findChild<Panel *>(QStringLiteral("P_Buttons"))->setGeometry(0, height() - 270, kSideWidth, 270);
    P_Video->setGeometry(0, 0, width() - kSideWidth, height());
    if (P_map->parentWidget() == P_Video) P_map->setGeometry(P_Video->rect());
    FormResize();
    rememberGeometry();
}

void TFormMain::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    rememberGeometry();
}

void TFormMain::rememberGeometry() { station_.view().geometry = geometry(); }

void TFormMain::SB_maximizeClick() {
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

void TFormMain::SB_minimizeClick() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        station_.log().Log(station_.texts().msg(QStringLiteral("log_no_tray")), grade::Plain);
        return;
    }
    TrayIcon1->show();
    hide();
}

void TFormMain::TrayIcon1Click() {
    show();
    raise();
    activateWindow();
}

void TFormMain::SB_exitClick() { station_.ExitSystem(Station::ExitMode::Ask); }

void TFormMain::closeEvent(QCloseEvent *event) {
    // FormCloseQuery: a close request from the desktop asks and saves like the exit button.
    event->setAccepted(station_.ExitSystem(Station::ExitMode::Ask));
}

void TFormMain::SB_SetupClick() { emit centreLink_->openRequested(); }

void TFormMain::showButtonStrips(bool shown) {
    for (const Tile &t : tiles_) t.osb->setVisible(shown);
}

void TFormMain::SB_LogClick() {
    // The event browser of the program folder, else the one installed beside this program
    // (a program folder chosen by VIGILCORE_HOME holds no programs); it reads this station's
    // folder whichever it is.
    const QString program = station_.folders().program;
    const QString viewer = QDir(program).filePath(QStringLiteral("logviewer"));
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logviewer"));
    for (const QString &candidate : {viewer, installed}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable() &&
            QProcess::startDetached(candidate, {QStringLiteral("--home"), program}))
            return;
    }
    station_.log().Log(station_.texts().msg(QStringLiteral("log_no_viewer")) + viewer, grade::Minor);
}

}  // namespace vc
