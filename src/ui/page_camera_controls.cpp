/*
 * Builds every widget of the camera setup page on the given tab and returns pointers to them in a
 * CameraPageControls, leaving behaviour to the page that uses them. Each widget is parented to the
 * tab or to one of its panels and gets an object name through named. Some controls start hidden or
 * disabled: savePanel, the audio device row, the codec rows, the container note and the upload
 * mode buttons. SensitivityBar is the motion threshold slider, and it also paints the live motion
 * level under its groove on the same scale.
 */
#include "ui/page_camera_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <QVBoxLayout>

#include "ui/caption_pass.h"
#include "ui/mask_areas.h"
#include "ui/panel.h"

namespace vc {
namespace {

// Creates a T owned by parent through Qt's parent ownership and sets its object name, so every
// widget built here can be identified by that name.
template <class T>
T *named(const char *name, QWidget *parent) {
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Buttons show text only, and a minimum width of 70 keeps short captions from making them narrow.
QToolButton *button(const char *name, QWidget *parent) {
    auto *b = named<QToolButton>(name, parent);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(70);
    return b;
}

// A label whose text the page writes itself (not a caption).
QLabel *valueLabel(const char *name, QWidget *parent) {
    // The tag property marks the label as one whose text the page writes. The minimum width of 28
    // leaves room for short values such as a mask corner coordinate.
    auto *l = named<QLabel>(name, parent);
    l->setProperty("tag", kKeepCaptionTag);
    l->setMinimumWidth(28);
    return l;
}

}  // namespace

SensitivityBar::SensitivityBar(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

void SensitivityBar::setLevel(int level) {
    // Unchanged levels cause no repaint, so calling this once per live value costs nothing when
    // the level is steady.
    if (level == level_) return;
    level_ = level;
    update();
}

// For example, with range 1..50, level 25 and a 200-pixel groove, w = 200*(25-1)/49 = 97 by
// integer division. A level at or below the minimum draws no band, any higher level draws at least
// 2 pixels, and a level above the maximum is clamped to the full width. The span of at least 1
// avoids dividing by zero when minimum equals maximum. The band is red when the level has reached
// the threshold value, otherwise blue.
void SensitivityBar::paintEvent(QPaintEvent *event) {
    // The live level as a band under the groove, on the same scale as the threshold.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int shown = std::clamp(level_, minimum(), maximum());
    const int span = std::max(1, maximum() - minimum());
    const int w = level_ <= minimum() ? 0 : std::max(2, groove.width() * (shown - minimum()) / span);
    QPainter p(this);
    p.fillRect(QRect(groove.left(), groove.bottom() + 2, w, 4), level_ >= value() ? QColor(0xE0, 0x20, 0x20)
                                                                                  : QColor(0x20, 0x70, 0xE0));
    // The painter is ended before QSlider paints, because Qt allows only one active painter on a
    // widget at a time. Painting the band first puts the handle on top of it.
    p.end();
    QSlider::paintEvent(event);
}

// The returned struct only holds pointers; the tab owns every widget through parenting.
CameraPageControls buildCameraPage(QWidget *tab) {
    CameraPageControls c;
    c.cameraSheet = tab;

    c.cameraListPanel = new Panel(QStringLiteral("P_camlist"), tab);
    c.cameraCombo = named<QComboBox>("CB_camlist", c.cameraListPanel);
    auto *camlistCaption = named<QLabel>("L_camlist", c.cameraListPanel);
    auto *camlistRow = new QHBoxLayout(c.cameraListPanel);
    camlistRow->addWidget(camlistCaption);
    camlistRow->addWidget(c.cameraCombo, 1);

    // Per the header, this panel is shown while a camera is being configured, so it starts hidden
    // and the camera list panel shows alone.
    c.savePanel = new Panel(QStringLiteral("P_save"), tab);
    c.selectedTitleLabel = valueLabel("L_camset_selected_title", c.savePanel);
    c.saveButton = button("SB_camset_save", c.savePanel);
    c.cancelButton = button("SB_camset_cancel", c.savePanel);
    auto *saveRow = new QHBoxLayout(c.savePanel);
    saveRow->addWidget(c.selectedTitleLabel, 1);
    saveRow->addWidget(c.saveButton);
    saveRow->addWidget(c.cancelButton);
    c.savePanel->hide();
    for (Panel *p : {c.cameraListPanel, c.savePanel}) {
        p->setColor(QColor(0xD8, 0xD8, 0xD8));
        p->setCaptionColor(Qt::black);
        p->setMinimumHeight(34);
    }

    // In the grid, column 0 holds captions, column 1 holds controls, and columns 2-3 hold buttons
    // or wide spans. The row++ in each row's last addWidget moves on to the next row.
    auto *grid = new QGridLayout;
    int row = 0;
    auto caption = [&](const char *name) { return named<QLabel>(name, tab); };
    c.titleEdit = named<QLineEdit>("E_CamDescp", tab);
    grid->addWidget(caption("L_camset_name"), row, 0);
    grid->addWidget(c.titleEdit, row++, 1, 1, 3);

    c.videoDeviceCombo = named<QComboBox>("LCB_VideoDevice", tab);
    c.videoFormatButton = button("SB_VideoFormat", tab);
    c.videoSourceButton = button("SB_VideoSource", tab);
    grid->addWidget(caption("L_camset_vdev"), row, 0);
    grid->addWidget(c.videoDeviceCombo, row, 1);
    grid->addWidget(c.videoFormatButton, row, 2);
    grid->addWidget(c.videoSourceButton, row++, 3);
    c.videoInputCombo = named<QComboBox>("LCB_VideoInput", tab);
    grid->addWidget(caption("L_camset_vin"), row, 0);
    grid->addWidget(c.videoInputCombo, row++, 1);

    c.addNetworkButton = button("SB_net_add", tab);
    c.editNetworkButton = button("SB_net_edit", tab);
    c.removeNetworkButton = button("SB_net_remove", tab);
    auto *netRow = new QHBoxLayout;
    netRow->addWidget(c.addNetworkButton);
    netRow->addWidget(c.editNetworkButton);
    netRow->addWidget(c.removeNetworkButton);
    netRow->addStretch();
    grid->addLayout(netRow, row++, 1, 1, 3);
    c.subStreamEdit = named<QLineEdit>("E_sub_url", tab);
    grid->addWidget(caption("L_sub_url"), row, 0);
    grid->addWidget(c.subStreamEdit, row++, 1, 1, 3);

    c.audioBox = named<QCheckBox>("CB_camset_audio", tab);
    grid->addWidget(c.audioBox, row++, 0, 1, 4);
    c.audioDeviceCombo = named<QComboBox>("LCB_AudioDevice", tab);
    c.audioFormatButton = button("SB_AudioFormat", tab);
    c.audioSourceButton = button("SB_AudioSource", tab);
    grid->addWidget(caption("L_camset_adev"), row, 0);
    grid->addWidget(c.audioDeviceCombo, row, 1);
    grid->addWidget(c.audioFormatButton, row, 2);
    grid->addWidget(c.audioSourceButton, row++, 3);
    c.audioInputCombo = named<QComboBox>("LCB_AudioInput", tab);
    grid->addWidget(caption("L_camset_ain"), row, 0);
    grid->addWidget(c.audioInputCombo, row++, 1);
    // The audio device, input, format and source controls all start disabled, independent of the
    // audio box.
    for (QWidget *w : {static_cast<QWidget *>(c.audioDeviceCombo), static_cast<QWidget *>(c.audioInputCombo),
                       static_cast<QWidget *>(c.audioFormatButton), static_cast<QWidget *>(c.audioSourceButton)})
        w->setEnabled(false);

    c.compressBox = named<QCheckBox>("CB_codec", tab);
    grid->addWidget(c.compressBox, row++, 0, 1, 4);
    c.codecLabel = named<QLabel>("L_codec", tab);
    c.codecLabel->setWordWrap(true);
    grid->addWidget(c.codecLabel, row++, 0, 1, 4);
    c.videoCodecLabel = named<QLabel>("L_vcodec", tab);
    c.videoCodecCombo = named<QComboBox>("LCB_vcodec", tab);
    c.videoCompressorButton = button("SB_vcodec", tab);
    grid->addWidget(c.videoCodecLabel, row, 0);
    grid->addWidget(c.videoCodecCombo, row, 1);
    grid->addWidget(c.videoCompressorButton, row++, 2);
    c.audioCodecLabel = named<QLabel>("L_acodec", tab);
    c.audioCodecCombo = named<QComboBox>("LCB_acodec", tab);
    c.audioCompressorButton = button("SB_acodec", tab);
    grid->addWidget(c.audioCodecLabel, row, 0);
    grid->addWidget(c.audioCodecCombo, row, 1);
    grid->addWidget(c.audioCompressorButton, row++, 2);
    // All codec rows start hidden. The audio codec combo and button are also disabled, so they
    // stay inactive when the rows are shown until something enables them.
    for (QWidget *w : {static_cast<QWidget *>(c.videoCodecLabel), static_cast<QWidget *>(c.videoCodecCombo),
                       static_cast<QWidget *>(c.videoCompressorButton), static_cast<QWidget *>(c.audioCodecLabel),
                       static_cast<QWidget *>(c.audioCodecCombo), static_cast<QWidget *>(c.audioCompressorButton)})
        w->hide();
    c.audioCodecCombo->setEnabled(false);
    c.audioCompressorButton->setEnabled(false);
    c.containerCombo = named<QComboBox>("LCB_container", tab);
    // The order fixes the indices: AVI is 0 and MP4 is 1.
    c.containerCombo->addItems({QStringLiteral("AVI"), QStringLiteral("MP4")});  // format names, not translated
    grid->addWidget(caption("L_container"), row, 0);
    grid->addWidget(c.containerCombo, row++, 1);
    c.containerNote = named<QLabel>("L_container_mjpeg", tab);
    c.containerNote->setWordWrap(true);
    c.containerNote->hide();
    grid->addWidget(c.containerNote, row++, 0, 1, 4);

    c.enabledBox = named<QCheckBox>("CB_camset_enable", tab);
    c.timeOverlayBox = named<QCheckBox>("CB_camset_time", tab);
    c.recordBox = named<QCheckBox>("CB_camset_rec", tab);
    c.armedBox = named<QCheckBox>("CB_camset_armed", tab);
    c.uploadBox = named<QCheckBox>("CB_camset_ftp", tab);
    // Each checkbox takes a full row of its own across all four columns.
    for (QCheckBox *b : {c.enabledBox, c.timeOverlayBox, c.recordBox, c.armedBox, c.uploadBox})
        grid->addWidget(b, row++, 0, 1, 4);
    // What an alarm of an armed camera records, set on the Alarm page and shown here too, so
    // recording does not look forgotten from where the camera is set up.
    c.motionRecordingLabel = valueLabel("L_camset_motion_rec", tab);
    c.alarmPageButton = button("SB_camset_alarm", tab);
    auto *motionRow = new QHBoxLayout;
    motionRow->addWidget(c.motionRecordingLabel, 1);
    motionRow->addWidget(c.alarmPageButton);
    grid->addLayout(motionRow, row++, 0, 1, 4);
    c.uploadOverwriteButton = named<QRadioButton>("RB_ftp_overwrite", tab);
    c.uploadAppendButton = named<QRadioButton>("RB_ftp_append", tab);
    // The overwrite and append choices start disabled and sit indented in columns 1-3 under the
    // upload checkbox.
    for (QRadioButton *b : {c.uploadOverwriteButton, c.uploadAppendButton}) {
        b->setEnabled(false);
        grid->addWidget(b, row++, 1, 1, 3);
    }
    // Stretching the row after the last control keeps the grid packed at the top.
    grid->setRowStretch(row, 1);

    // Right: the preview with its masks, their corners, and the sensitivity.
    c.previewPanel = new Panel(QStringLiteral("P_preview"), tab);
    // The fixed 322x242 panel with the image moved to (1,1) leaves a one-pixel inset inside the
    // sunken frame.
    c.previewPanel->setFixedSize(322, 242);
    c.previewPanel->setFrameShape(QFrame::Panel);
    c.previewPanel->setFrameShadow(QFrame::Sunken);
    c.previewPanel->setColor(Qt::black);
    c.previewImage = new PreviewImage(c.previewPanel);
    c.previewImage->move(1, 1);

    auto *corners = new QGridLayout;
    corners->addWidget(caption("L_mask_tl"), 0, 0);
    corners->addWidget(caption("L_mask_x1"), 0, 1);
    corners->addWidget(c.areaLeftLabel = valueLabel("P1x", tab), 0, 2);
    corners->addWidget(caption("L_mask_y1"), 0, 3);
    corners->addWidget(c.areaTopLabel = valueLabel("P1y", tab), 0, 4);
    corners->addWidget(caption("L_mask_br"), 1, 0);
    corners->addWidget(caption("L_mask_x2"), 1, 1);
    corners->addWidget(c.areaRightLabel = valueLabel("P2x", tab), 1, 2);
    corners->addWidget(caption("L_mask_y2"), 1, 3);
    corners->addWidget(c.areaBottomLabel = valueLabel("P2y", tab), 1, 4);
    // Stretching column 5 keeps the corner captions and values packed to the left.
    corners->setColumnStretch(5, 1);

    c.sensitivityBar = new SensitivityBar(tab);
    c.sensitivityBar->setObjectName(QStringLiteral("TB_MotionS"));
    // The threshold runs from 1 to 50 and starts at 12. paintEvent draws the live level on this
    // same range, so the band and the handle line up.
    c.sensitivityBar->setRange(1, 50);
    c.sensitivityBar->setValue(12);
    c.sensitivityBar->setTickPosition(QSlider::TicksAbove);
    c.sensitivityBar->setTickInterval(5);
    auto *bar = new QHBoxLayout;
    bar->addWidget(caption("L_camset_high"));
    bar->addWidget(c.sensitivityBar, 1);
    bar->addWidget(caption("L_camset_low"));
    c.motionDetectedLabel = named<QLabel>("L_camset_motion_detected", tab);
    QFont bold = c.motionDetectedLabel->font();
    bold.setBold(true);
    c.motionDetectedLabel->setFont(bold);

    auto *right = new QVBoxLayout;
    right->addWidget(c.previewPanel);
    right->addLayout(corners);
    right->addWidget(caption("L_camset_sensitivity"));
    right->addLayout(bar);
    right->addWidget(c.motionDetectedLabel);
    right->addStretch();

    c.helpButton = button("SB_cam_help", tab);
    c.closeButton = button("SB_camset_close", tab);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(c.helpButton);
    bottom->addWidget(c.closeButton);

    // The left column takes all the spare width, and the right column stays as wide as the fixed
    // preview panel.
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(c.cameraListPanel);
    left->addWidget(c.savePanel);
    left->addLayout(grid, 1);
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right);
    // Creating the outer layout with the tab as parent installs it on the tab, which also takes
    // over the nested layouts and their widgets.
    auto *outer = new QVBoxLayout(tab);
    outer->addLayout(columns, 1);
    outer->addLayout(bottom);
    return c;
}

}  // namespace vc
