#pragma once
// The camera setup page `cameraSheet`: one camera at a time is released from its slot and
// configured with the page's own capture `preview` showing the chosen device live, the
// sensitivity bar showing the live motion level next to the threshold, and the motion
// masks drawn on the still preview. SAVE writes cam<n>.prf and brings the camera back with
// it; CANCEL brings it back with its stored profile. Network cameras are added to, edited
// in and removed from sources.lst here.
//
// The page edits its own copy of the profile, so that a camera applied meanwhile (another
// slot's applyProfile loads the shared one) cannot change what is being edited.
#include <QObject>
#include <functional>
#include <memory>

#include "camera/capture/capture_types.h"
#include "camera/camera_profile.h"
#include "ui/page_camera_controls.h"

namespace vc {

class CameraSlots;
class MaskAreas;
class QueuedPoster;
class SourcesFile;
struct SourcesChange;
class Station;

class CameraPage : public QObject {
    Q_OBJECT
public:
    CameraPage(Station &station, QWidget *cameraSheet, QObject *parent = nullptr);
    ~CameraPage() override;

    const CameraPageControls &controls() const { return c_; }
    MaskAreas &masks() { return *masks_; }
    const ValueList &profile() const { return profile_.values(); }
    int selectedCamera() const;  // -1 while no camera is being configured
    bool isConfiguring() const;  // `savePanel` is shown

    void openCameraPage();
    void listCameras();
    void cameraChosen(int n);
    void titleEdited();
    void videoDeviceChosen();
    void videoInputChosen();
    void audioDeviceChosen();
    void audioInputChosen();
    void openVideoFormat();
    void openVideoSource();
    void openAudioFormat();
    void openVideoCompressor();
    void openAudioCompressor();
    void compressToggled();
    void showContainerNote();
    void audioToggled();
    void enabledToggled();
    void recordToggled();
    void armedToggled();
    void uploadToggled();
    void previewNewFrame();
    void saveCamera();
    void cancelCamera();
    void showCameraHelp();
    // Network cameras in sources.lst; the device lists follow without a restart.
    void addNetworkCamera();
    void editNetworkCamera();
    void removeNetworkCamera();

    // Boxes; tests and the offscreen platform replace them.
    std::function<void(const QString &)> infoBox, warningBox, errorBox;
    std::function<bool(const QString &)> askYesNo;
    std::function<void()> beep;
    // Runs a device, compressor or network camera dialog; true when confirmed. Tests
    // replace it to fill the dialog in and press its buttons.
    std::function<bool(QDialog &)> runDialog;
    // Shows the FTP server settings (system pages, Remote, first sub-page).
    std::function<void()> openFtpSettings;
    // Shows the Alarm page, where recording on motion and its length are set.
    std::function<void()> openAlarmSettings;
    // The line about recording on motion, from the saved settings.
    void showMotionRecording();
    // Shows a help topic's page (the centre's help window).
    std::function<void(const QString &topic)> openHelp;

private:
    void fillCameraList();
    void placeNewSource(int n, int device, const QString &name, const QString &subStreamUrl);
    void fillDeviceLists();
    void fillPage(int n);
    void leaveConfiguring();
    void connectPreview();
    void showFormatDialog(const QList<VideoFormat> &offered, bool fixed);
    void setChecked(QCheckBox *box, bool on);  // and runs its coupling, as a click would
    int sourcesListIndex(int videoIndex) const;  // position in sources.lst, -1 for none
    QString sourcesPath() const;
    bool storeSources(const std::function<bool(SourcesFile &)> &edit, const QString &logKey, const QString &name);
    SourcesChange sourcesChange();

    Station &station_;
    CameraSlots &cameras_;
    CameraPageControls c_;
    MaskAreas *masks_ = nullptr;
    CameraProfile profile_;
    bool filling_ = false;
    std::shared_ptr<QueuedPoster> poster_;  // answers of pool threads (device formats)
};

}  // namespace vc
