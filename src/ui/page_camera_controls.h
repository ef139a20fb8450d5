#pragma once
// The controls of the camera setup page, built into `Tab_camset` by buildCameraPage.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

class QDialog;

namespace vc {

class Panel;
class PreviewImage;

// The motion threshold track bar, 1 (HIGH) to 50 (LOW); it also shows the live motion
// level as a band along its groove (the selection end).
class SensitivityBar : public QSlider {
    Q_OBJECT
public:
    explicit SensitivityBar(QWidget *parent);
    int level() const { return level_; }
    void setLevel(int level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int level_ = 0;
};

struct CameraPageControls {
    QWidget *Tab_camset = nullptr;
    Panel *P_camlist = nullptr;
    QComboBox *CB_camlist = nullptr;
    QLabel *L_camset_selected_title = nullptr;
    Panel *P_save = nullptr;
    QToolButton *SB_camset_save = nullptr, *SB_camset_cancel = nullptr, *SB_camset_close = nullptr,
                *SB_cam_help = nullptr;
    QLineEdit *E_CamDescp = nullptr;
    QComboBox *LCB_VideoDevice = nullptr, *LCB_VideoInput = nullptr, *LCB_AudioDevice = nullptr,
              *LCB_AudioInput = nullptr, *LCB_vcodec = nullptr, *LCB_acodec = nullptr;
    QToolButton *SB_VideoFormat = nullptr, *SB_VideoSource = nullptr, *SB_AudioFormat = nullptr,
                *SB_AudioSource = nullptr, *SB_vcodec = nullptr, *SB_acodec = nullptr;
    QToolButton *SB_net_add = nullptr, *SB_net_edit = nullptr, *SB_net_remove = nullptr;
    QCheckBox *CB_camset_audio = nullptr, *CB_codec = nullptr, *CB_camset_enable = nullptr, *CB_camset_time = nullptr,
              *CB_camset_rec = nullptr, *CB_camset_armed = nullptr, *CB_camset_ftp = nullptr;
    QLabel *L_codec = nullptr, *L_vcodec = nullptr, *L_acodec = nullptr;
    QRadioButton *RB_ftp_overwrite = nullptr, *RB_ftp_append = nullptr;
    SensitivityBar *TB_MotionS = nullptr;
    QLabel *L_camset_motion_detected = nullptr;
    QLabel *L_camset_motion_rec = nullptr;  // recording on motion: on or off, and its length
    QToolButton *SB_camset_alarm = nullptr;  // to the Alarm page
    Panel *P_preview = nullptr;
    PreviewImage *ImgPreview = nullptr;
    QLabel *P1x = nullptr, *P1y = nullptr, *P2x = nullptr, *P2y = nullptr;
};

CameraPageControls buildCameraPage(QWidget *Tab_camset);

}  // namespace vc
