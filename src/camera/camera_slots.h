#pragma once
// The sixteen camera slots and their profiles: the first-run profiles, binding each slot's
// capture control to its device from "cam<n>.prf" (`applyProfile`), and getting a bound
// camera ready to record on its holding file (`prepareCamera`). A holding file that still
// holds pictures is kept as a dated recording with its Camera row before it is reused.
#include <QObject>
#include <QMap>
#include <QRect>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "camera/camera_profile.h"
#include "camera/camera_slot.h"
#include "camera/capture/device_catalogue.h"
#include "camera/v4l2_controls.h"
#include "core/program_folders.h"
#include "settings/value_list.h"

namespace vc {

class EventSink;
class InterfaceTexts;
class LogFolder;
class SourceMessages;

// A mask rectangle of a profile (kept in 320 x 240 preview coordinates) in video pixels of
// a capture of `video` size: each product first, then the division, fraction dropped.
QRect scaledMask(const QRect &preview, const QSize &video);

class CameraSlots : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 16;
    // The profiles live in the profile folder; holding files go into the log folder.
    CameraSlots(const ProgramFolders &folders, const LogFolder &logFolder, const InterfaceTexts &texts,
                EventSink &events, QObject *parent = nullptr);
    ~CameraSlots() override;

    CameraSlot &slot(int n) { return *slots_[n]; }
    const CameraSlot &slot(int n) const { return *slots_[n]; }
    // The setup page's capture control.
    CaptureControl &preview() { return *preview_; }
    // The station's devices, shared by every capture control; the lists below follow it.
    DeviceCatalogue &devices() { return *devices_; }
    // The lines that tell a camera's loss and return; other layers add their words to them.
    SourceMessages &sourceMessages() { return *sourceMessages_; }

    // Asks the catalogue for a new scan of the devices (off the main thread); the device and
    // codec lists are filled again, each emptied first, when it arrives.
    void fillDeviceLists();
    const QStringList &videoDeviceCombo() const { return videoDevices_; }
    const QStringList &audioDeviceCombo() const { return audioDevices_; }
    const QStringList &videoCodecCombo() const { return videoCodecs_; }
    const QStringList &audioCodecCombo() const { return audioCodecs_; }

    // The camera start pass: first-run profiles, every slot applied and prepared.
    void loadCameras();
    bool applyProfile(int n, const QString &path);
    // A camera's first preparation after its profile: its next motion poll waits ten
    // seconds, then the capture is set up as by prepareCapture.
    bool prepareCamera(int n);
    // Sets up slot n's capture on its holding file: writing when the slot records, else
    // paused (nothing is written or created). Also sets up again a capture that ended by
    // itself. False (and the slot not recording) when it cannot be set up.
    bool prepareCapture(int n);
    // Stops every capture and disconnects every camera (exit routine).
    void stopAll();

    // The slots whose profile would end up on another source if video device `videoIndex`
    // left the list: those that name it (V_NAME), and those without a name whose V_DEV is
    // it or a later position (they would all move up one). Such a source is not removed.
    QList<int> profilesHeldBySource(int videoIndex) const;

    // The first slot without a profile, -1 when every slot has one.
    int firstFreeSlot() const;
    // Puts video device `videoIndex` into slot n as a working camera: a new default profile
    // titled `title`, naming the source (V_NAME) and switched on, saved and applied, and the
    // slot prepared, so its tile shows the picture. The log says which slot. False (the
    // reason in cameraInitError) when the profile cannot be written or applied.
    // `subStreamUrl`, when given, is the camera's sub-stream (credentials inside the URL).
    bool placeSource(int n, int videoIndex, const QString &title, const QString &subStreamUrl = QString());

    QString profilePath(int n) const;
    // Reads a profile into `into`. A profile that is no text of "name=value" lines (binary
    // data, empty, larger than any profile, not to be opened) is moved aside as
    // "<name>.unreadable-<date>" with one log line and reads as no profile, so that nothing
    // is ever saved over it. False for no profile.
    bool readProfile(const QString &path, CameraProfile &into);
    // Writes `profile` as slot n's profile file, replaced whole, never half written. False
    // with the reason in `error`, and one log line, when it cannot be written.
    bool storeProfile(int n, const CameraProfile &profile, QString *error);
    // Takes camera n out of service while the camera page configures it: capture
    // stopped, disconnected, idle light, not polled for motion and not armed.
    void releaseForSetup(int n);
    QString holdingFile(int n) const;  // log folder + "~V<n>.avi" (".mp4" for an MP4 camera)
    QString cameraInitError() const { return cameraInitError_; }
    CameraProfile Profile;  // the profile in memory (loaded last or being edited)
    // Opens the picture control port of a V4L2 device node, on a pool thread when a profile
    // is applied; tests put a fake device behind it.
    std::function<std::unique_ptr<V4l2ControlPort>(const QString &node)> openControlPort;

private:
    void createFirstRunProfiles();
    bool applyLoadedProfile(CameraSlot &s, const QString &path);
    int deviceOfProfile(int n, const QString &path);
    void applyDeviceControls(const CaptureDevice &device, const QMap<quint32, int> &values);
    void takeDeviceLists();
    void keepHoldingFile(int n);
    void keepHoldingFile(int n, const QString &holding);

    const ProgramFolders &folders_;
    const LogFolder &logFolder_;
    const InterfaceTexts &texts_;
    EventSink &events_;
    std::unique_ptr<DeviceCatalogue> devices_;
    std::array<std::unique_ptr<CameraSlot>, kCount> slots_;
    std::unique_ptr<CaptureControl> preview_;
    QStringList videoDevices_, audioDevices_, videoCodecs_, audioCodecs_;
    QString cameraInitError_;
    std::unique_ptr<SourceMessages> sourceMessages_;  // FFmpeg's lines and open failures to events_
};

}  // namespace vc
