#pragma once
// The controls of the camera setup page, built into `cameraSheet` by buildCameraPage.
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
    QWidget *cameraSheet = nullptr;
    Panel *cameraListPanel = nullptr;
    QComboBox *cameraCombo = nullptr;
    QLabel *selectedTitleLabel = nullptr;
    Panel *savePanel = nullptr;
    QToolButton *saveButton = nullptr, *cancelButton = nullptr, *closeButton = nullptr,
                *helpButton = nullptr;
    QLineEdit *titleEdit = nullptr;
    QLineEdit *subStreamEdit = nullptr;  // the camera's sub-stream address (V_SUB_URL)
    QComboBox *containerCombo = nullptr;  // "AVI", "MP4" (CONTAINER)
    QLabel *containerNote = nullptr;      // shown for Motion JPEG into MP4
    QComboBox *videoDeviceCombo = nullptr, *videoInputCombo = nullptr, *audioDeviceCombo = nullptr,
              *audioInputCombo = nullptr, *videoCodecCombo = nullptr, *audioCodecCombo = nullptr;
    QToolButton *videoFormatButton = nullptr, *videoSourceButton = nullptr, *audioFormatButton = nullptr,
                *audioSourceButton = nullptr, *videoCompressorButton = nullptr, *audioCompressorButton = nullptr;
    QToolButton *addNetworkButton = nullptr, *editNetworkButton = nullptr, *removeNetworkButton = nullptr;
    QCheckBox *audioBox = nullptr, *compressBox = nullptr, *enabledBox = nullptr, *timeOverlayBox = nullptr,
              *recordBox = nullptr, *armedBox = nullptr, *uploadBox = nullptr;
    QLabel *codecLabel = nullptr, *videoCodecLabel = nullptr, *audioCodecLabel = nullptr;
    QRadioButton *uploadOverwriteButton = nullptr, *uploadAppendButton = nullptr;
    SensitivityBar *sensitivityBar = nullptr;
    QLabel *motionDetectedLabel = nullptr;
    QLabel *motionRecordingLabel = nullptr;  // recording on motion: on or off, and its length
    QToolButton *alarmPageButton = nullptr;  // to the Alarm page
    Panel *previewPanel = nullptr;
    PreviewImage *previewImage = nullptr;
    QLabel *areaLeftLabel = nullptr, *areaTopLabel = nullptr, *areaRightLabel = nullptr, *areaBottomLabel = nullptr;
};

CameraPageControls buildCameraPage(QWidget *cameraSheet);

}  // namespace vc
