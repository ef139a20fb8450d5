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

template <class T>
T *named(const char *name, QWidget *parent) {
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QToolButton *button(const char *name, QWidget *parent) {
    auto *b = named<QToolButton>(name, parent);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(70);
    return b;
}

// A label whose text the page writes itself (not a caption).
QLabel *valueLabel(const char *name, QWidget *parent) {
    auto *l = named<QLabel>(name, parent);
    l->setProperty("tag", kKeepCaptionTag);
    l->setMinimumWidth(28);
    return l;
}

}  // namespace

SensitivityBar::SensitivityBar(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

void SensitivityBar::setLevel(int level) {
    if (level == level_) return;
    level_ = level;
    update();
}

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
    p.end();
    QSlider::paintEvent(event);
}

CameraPageControls buildCameraPage(QWidget *tab) {
    CameraPageControls c;
    c.Tab_camset = tab;

    c.P_camlist = new Panel(QStringLiteral("P_camlist"), tab);
    c.CB_camlist = named<QComboBox>("CB_camlist", c.P_camlist);
    auto *camlistCaption = named<QLabel>("L_camlist", c.P_camlist);
    auto *camlistRow = new QHBoxLayout(c.P_camlist);
    camlistRow->addWidget(camlistCaption);
    camlistRow->addWidget(c.CB_camlist, 1);

    c.P_save = new Panel(QStringLiteral("P_save"), tab);
    c.L_camset_selected_title = valueLabel("L_camset_selected_title", c.P_save);
    c.SB_camset_save = button("SB_camset_save", c.P_save);
    c.SB_camset_cancel = button("SB_camset_cancel", c.P_save);
    auto *saveRow = new QHBoxLayout(c.P_save);
    saveRow->addWidget(c.L_camset_selected_title, 1);
    saveRow->addWidget(c.SB_camset_save);
    saveRow->addWidget(c.SB_camset_cancel);
    c.P_save->hide();
    for (Panel *p : {c.P_camlist, c.P_save}) {
        p->setColor(QColor(0xD8, 0xD8, 0xD8));
        p->setCaptionColor(Qt::black);
        p->setMinimumHeight(34);
    }

    auto *grid = new QGridLayout;
    int row = 0;
    auto caption = [&](const char *name) { return named<QLabel>(name, tab); };
    c.E_CamDescp = named<QLineEdit>("E_CamDescp", tab);
    grid->addWidget(caption("L_camset_name"), row, 0);
    grid->addWidget(c.E_CamDescp, row++, 1, 1, 3);

    c.LCB_VideoDevice = named<QComboBox>("LCB_VideoDevice", tab);
    c.SB_VideoFormat = button("SB_VideoFormat", tab);
    c.SB_VideoSource = button("SB_VideoSource", tab);
    grid->addWidget(caption("L_camset_vdev"), row, 0);
    grid->addWidget(c.LCB_VideoDevice, row, 1);
    grid->addWidget(c.SB_VideoFormat, row, 2);
    grid->addWidget(c.SB_VideoSource, row++, 3);
    c.LCB_VideoInput = named<QComboBox>("LCB_VideoInput", tab);
    grid->addWidget(caption("L_camset_vin"), row, 0);
    grid->addWidget(c.LCB_VideoInput, row++, 1);

    c.SB_net_add = button("SB_net_add", tab);
    c.SB_net_edit = button("SB_net_edit", tab);
    c.SB_net_remove = button("SB_net_remove", tab);
    auto *netRow = new QHBoxLayout;
    netRow->addWidget(c.SB_net_add);
    netRow->addWidget(c.SB_net_edit);
    netRow->addWidget(c.SB_net_remove);
    netRow->addStretch();
    grid->addLayout(netRow, row++, 1, 1, 3);

    c.CB_camset_audio = named<QCheckBox>("CB_camset_audio", tab);
    grid->addWidget(c.CB_camset_audio, row++, 0, 1, 4);
    c.LCB_AudioDevice = named<QComboBox>("LCB_AudioDevice", tab);
    c.SB_AudioFormat = button("SB_AudioFormat", tab);
    c.SB_AudioSource = button("SB_AudioSource", tab);
    grid->addWidget(caption("L_camset_adev"), row, 0);
    grid->addWidget(c.LCB_AudioDevice, row, 1);
    grid->addWidget(c.SB_AudioFormat, row, 2);
    grid->addWidget(c.SB_AudioSource, row++, 3);
    c.LCB_AudioInput = named<QComboBox>("LCB_AudioInput", tab);
    grid->addWidget(caption("L_camset_ain"), row, 0);
    grid->addWidget(c.LCB_AudioInput, row++, 1);
    for (QWidget *w : {static_cast<QWidget *>(c.LCB_AudioDevice), static_cast<QWidget *>(c.LCB_AudioInput),
                       static_cast<QWidget *>(c.SB_AudioFormat), static_cast<QWidget *>(c.SB_AudioSource)})
        w->setEnabled(false);

    c.CB_codec = named<QCheckBox>("CB_codec", tab);
    grid->addWidget(c.CB_codec, row++, 0, 1, 4);
    c.L_codec = named<QLabel>("L_codec", tab);
    c.L_codec->setWordWrap(true);
    grid->addWidget(c.L_codec, row++, 0, 1, 4);
    c.L_vcodec = named<QLabel>("L_vcodec", tab);
    c.LCB_vcodec = named<QComboBox>("LCB_vcodec", tab);
    c.SB_vcodec = button("SB_vcodec", tab);
    grid->addWidget(c.L_vcodec, row, 0);
    grid->addWidget(c.LCB_vcodec, row, 1);
    grid->addWidget(c.SB_vcodec, row++, 2);
    c.L_acodec = named<QLabel>("L_acodec", tab);
    c.LCB_acodec = named<QComboBox>("LCB_acodec", tab);
    c.SB_acodec = button("SB_acodec", tab);
    grid->addWidget(c.L_acodec, row, 0);
    grid->addWidget(c.LCB_acodec, row, 1);
    grid->addWidget(c.SB_acodec, row++, 2);
    for (QWidget *w : {static_cast<QWidget *>(c.L_vcodec), static_cast<QWidget *>(c.LCB_vcodec),
                       static_cast<QWidget *>(c.SB_vcodec), static_cast<QWidget *>(c.L_acodec),
                       static_cast<QWidget *>(c.LCB_acodec), static_cast<QWidget *>(c.SB_acodec)})
        w->hide();
    c.LCB_acodec->setEnabled(false);
    c.SB_acodec->setEnabled(false);

    c.CB_camset_enable = named<QCheckBox>("CB_camset_enable", tab);
    c.CB_camset_time = named<QCheckBox>("CB_camset_time", tab);
    c.CB_camset_rec = named<QCheckBox>("CB_camset_rec", tab);
    c.CB_camset_armed = named<QCheckBox>("CB_camset_armed", tab);
    c.CB_camset_ftp = named<QCheckBox>("CB_camset_ftp", tab);
    for (QCheckBox *b : {c.CB_camset_enable, c.CB_camset_time, c.CB_camset_rec, c.CB_camset_armed, c.CB_camset_ftp})
        grid->addWidget(b, row++, 0, 1, 4);
    // What an alarm of an armed camera records, set on the Alarm page and shown here too, so
    // recording does not look forgotten from where the camera is set up.
    c.L_camset_motion_rec = valueLabel("L_camset_motion_rec", tab);
    c.SB_camset_alarm = button("SB_camset_alarm", tab);
    auto *motionRow = new QHBoxLayout;
    motionRow->addWidget(c.L_camset_motion_rec, 1);
    motionRow->addWidget(c.SB_camset_alarm);
    grid->addLayout(motionRow, row++, 0, 1, 4);
    c.RB_ftp_overwrite = named<QRadioButton>("RB_ftp_overwrite", tab);
    c.RB_ftp_append = named<QRadioButton>("RB_ftp_append", tab);
    for (QRadioButton *b : {c.RB_ftp_overwrite, c.RB_ftp_append}) {
        b->setEnabled(false);
        grid->addWidget(b, row++, 1, 1, 3);
    }
    grid->setRowStretch(row, 1);

    // Right: the preview with its masks, their corners, and the sensitivity.
    c.P_preview = new Panel(QStringLiteral("P_preview"), tab);
    c.P_preview->setFixedSize(322, 242);
    c.P_preview->setFrameShape(QFrame::Panel);
    c.P_preview->setFrameShadow(QFrame::Sunken);
    c.P_preview->setColor(Qt::black);
    c.ImgPreview = new PreviewImage(c.P_preview);
    c.ImgPreview->move(1, 1);

    auto *corners = new QGridLayout;
    corners->addWidget(caption("L_mask_tl"), 0, 0);
    corners->addWidget(caption("L_mask_x1"), 0, 1);
    corners->addWidget(c.P1x = valueLabel("P1x", tab), 0, 2);
    corners->addWidget(caption("L_mask_y1"), 0, 3);
    corners->addWidget(c.P1y = valueLabel("P1y", tab), 0, 4);
    corners->addWidget(caption("L_mask_br"), 1, 0);
    corners->addWidget(caption("L_mask_x2"), 1, 1);
    corners->addWidget(c.P2x = valueLabel("P2x", tab), 1, 2);
    corners->addWidget(caption("L_mask_y2"), 1, 3);
    corners->addWidget(c.P2y = valueLabel("P2y", tab), 1, 4);
    corners->setColumnStretch(5, 1);

    c.TB_MotionS = new SensitivityBar(tab);
    c.TB_MotionS->setObjectName(QStringLiteral("TB_MotionS"));
    c.TB_MotionS->setRange(1, 50);
    c.TB_MotionS->setValue(12);
    c.TB_MotionS->setTickPosition(QSlider::TicksAbove);
    c.TB_MotionS->setTickInterval(5);
    auto *bar = new QHBoxLayout;
    bar->addWidget(caption("L_camset_high"));
    bar->addWidget(c.TB_MotionS, 1);
    bar->addWidget(caption("L_camset_low"));
    c.L_camset_motion_detected = named<QLabel>("L_camset_motion_detected", tab);
    QFont bold = c.L_camset_motion_detected->font();
    bold.setBold(true);
    c.L_camset_motion_detected->setFont(bold);

    auto *right = new QVBoxLayout;
    right->addWidget(c.P_preview);
    right->addLayout(corners);
    right->addWidget(caption("L_camset_sensitivity"));
    right->addLayout(bar);
    right->addWidget(c.L_camset_motion_detected);
    right->addStretch();

    c.SB_cam_help = button("SB_cam_help", tab);
    c.SB_camset_close = button("SB_camset_close", tab);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(c.SB_cam_help);
    bottom->addWidget(c.SB_camset_close);

    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(c.P_camlist);
    left->addWidget(c.P_save);
    left->addLayout(grid, 1);
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right);
    auto *outer = new QVBoxLayout(tab);
    outer->addLayout(columns, 1);
    outer->addLayout(bottom);
    return c;
}

}  // namespace vc
