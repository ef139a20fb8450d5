/*
 * Manages each camera slot's profile file and how it is applied to the slot's capture. The
 * catalogue's changed signal refills the device and codec name lists. loadCameras creates one
 * profile per video device on a first run, then reads each cam<n>.prf and applies it through
 * applyLoadedProfile. That step resolves the device by stable name, sets the capture choices and
 * masks, and sets the arm, upload and record states; prepareCamera then starts capture after
 * moving any leftover holding file into video/. Profile is a shared member that readProfile fills
 * and the apply steps read, so these calls must not interleave. cameraInitError_ carries the last
 * failure text out to callers.
 */
#include "camera/camera_slots.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "camera/capture/codec_list.h"
#include "camera/holding_file.h"
#include "camera/source_names.h"
#include "camera/v4l2_controls.h"
#include "camera/source_messages.h"
#include "core/event_sink.h"
#include "core/log_folder.h"
#include "platform/pool_job.h"
#include "settings/interface_texts.h"
#include "settings/stored_file.h"
#include "settings/text_encoding.h"
#include "settings/unreadable_file.h"

namespace vc {
namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so any failed step
// leaves the old profile in place and returns false.
bool saveProfile(const CameraProfile &p, const QString &path) {
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(p.values().text().toUtf8()) >= 0 && f.commit();
}

}  // namespace

// Example: preview (160, 120, 80, 60) on a 640 x 480 video gives (320, 240, 160, 120); an x of 400
// is clamped to 320, leaving a width of 0.
QRect scaledMask(const QRect &preview, const QSize &video) {
    // Within the 320 x 240 preview first: a profile's huge or negative numbers would
    // overflow the products below.
    const int x = std::clamp(preview.x(), 0, 320), y = std::clamp(preview.y(), 0, 240);
    // Width and height are limited to what lies right of and below the corner, so a mask never
    // passes the preview's edge.
    const int w = std::clamp(preview.width(), 0, 320 - x), h = std::clamp(preview.height(), 0, 240 - y);
    return QRect(x * video.width() / 320, y * video.height() / 240, w * video.width() / 320, h * video.height() / 240);
}

CameraSlots::CameraSlots(const ProgramFolders &folders, const LogFolder &logFolder, const InterfaceTexts &texts,
                         EventSink &events, QObject *parent)
    : QObject(parent), folders_(folders), logFolder_(logFolder), texts_(texts), events_(events) {
    devices_ = std::make_unique<DeviceCatalogue>(folders_.profile());
    // takeDeviceLists runs on every catalogue change, not only the first one.
    connect(devices_.get(), &DeviceCatalogue::changed, this, &CameraSlots::takeDeviceLists);
    connect(devices_.get(), &DeviceCatalogue::sourcesUnreadable, this,
            [this](const QString &path, const QString &problem, const QString &keptAs, const QString &keepError) {
                events_.logLine(unreadableFileLine(texts_, texts_.msg(QStringLiteral("log_file_unreadable")), path,
                                               problem, KeptAside{keptAs, keepError}),
                            grade::Error);
            });
    // A separate capture control named "Preview", outside the slots.
    preview_ = std::make_unique<CaptureControl>(QStringLiteral("Preview"), *devices_, this);
    for (int n = 0; n < kCount; ++n) slots_[n] = std::make_unique<CameraSlot>(n, *devices_, this);
    sourceMessages_ = std::make_unique<SourceMessages>(texts_, events_);
    for (auto &s : slots_) sourceMessages_->watch(*s);
    // A replaceable factory; applyDeviceControls copies it into each pool job.
    openControlPort = [](const QString &node) { return std::make_unique<V4l2DevicePort>(node); };
}

CameraSlots::~CameraSlots() = default;

QString CameraSlots::profilePath(int n) const {
    return folders_.profile() + QStringLiteral("cam%1.prf").arg(n);
}

QString CameraSlots::holdingFile(int n) const {
    // Lives in the log folder and is named after the slot and the current container choice, e.g.
    // "~V3" plus that container's suffix.
    return logFolder_.path() + QStringLiteral("~V%1").arg(n) + containerSuffix(slot(n).capture().choices.container);
}

void CameraSlots::fillDeviceLists() { devices_->refresh(); }

// Every list is rebuilt from scratch; applyLoadedProfile later looks codec names up in these lists
// by text.
void CameraSlots::takeDeviceLists() {
    const DeviceCatalogue &p = *devices_;
    videoDevices_.clear();
    audioDevices_.clear();
    videoCodecs_.clear();
    audioCodecs_.clear();
    for (int i = 0; i < p.videoDeviceCount(); ++i) videoDevices_ << p.videoDeviceName(i);
    for (int i = 0; i < p.audioDeviceCount(); ++i) audioDevices_ << p.audioDeviceName(i);
    for (int i = 0; i < videoCodecCount(); ++i) videoCodecs_ << videoCodecName(i);
    for (int i = 0; i < audioCodecCount(); ++i) audioCodecs_ << audioCodecName(i);
}

// A new camera's profile: the keys and values every fresh profile starts with.
static CameraProfile defaultProfile(int device, const QString &title) {
    namespace k = profileKeys;
    CameraProfile p;
    p.set(k::Title, title);
    p.set(k::VideoDevice, device);
    p.set(k::AudioDevice, 0);
    p.set(k::VideoInput, 0);
    p.set(k::AudioInput, 0);
    p.set(k::Audio, true);
    p.set(k::Active, true);
    p.set(k::Record, false);
    p.set(k::Armed, false);
    p.set(k::Ftp, false);
    p.set(k::TimeStamp, false);
    p.set(k::MotionSensitivity, 12);
    // These names must match entries of the codec lists; otherwise indexOf yields -1.
    p.set(k::VideoCodec, QStringLiteral("XviD MPEG-4 Codec"));
    p.set(k::AudioCodec, QStringLiteral("PCM"));
    return p;
}

// Only a file's existence counts, so an unreadable profile still occupies its slot; -1 when every
// slot has a file.
int CameraSlots::firstFreeSlot() const {
    for (int n = 0; n < kCount; ++n)
        if (!QFile::exists(profilePath(n))) return n;
    return -1;
}

bool CameraSlots::placeSource(int n, int videoIndex, const QString &title, const QString &subStreamUrl) {
    const CaptureDevice *device = devices_->videoDevice(videoIndex);
    // An unknown video index gives a null device; both failures leave the message text in
    // cameraInitError_ without logging it.
    if (n < 0 || n >= kCount || !device) {
        cameraInitError_ = texts_.msg(QStringLiteral("msg_prof_ld_err"));
        return false;
    }
    // A blank or all-space title becomes the slot's language name.
    CameraProfile p = defaultProfile(videoIndex, title.trimmed().isEmpty() ? slotName(n, texts_) : title.trimmed());
    // The source by name as well: its position shifts when other sources come and go.
    p.set(profileKeys::VideoDeviceName, device->stableName);
    if (!subStreamUrl.trimmed().isEmpty()) p.set(profileKeys::SubStreamUrl, subStreamUrl.trimmed());
    const QString path = profilePath(n);
    // Any existing profile at slot n is overwritten without a question.
    if (!saveProfile(p, path)) {
        cameraInitError_ = QStringLiteral("%1: cannot be written").arg(path);
        events_.logLine(cameraInitError_, grade::Error);
        return false;
    }
    // On failure applyProfile has already set cameraInitError_; nothing more is logged here.
    if (!applyProfile(n, path)) return false;
    events_.logLine(texts_.msg(QStringLiteral("log_source_placed")) + cameraName(slot(n), texts_) + QStringLiteral(" -> ") +
                    slotName(n, texts_),
                grade::Plain);
    prepareCamera(n);
    return true;
}

void CameraSlots::createFirstRunProfiles() {
    events_.logLine(texts_.msg(QStringLiteral("log_1st_time")), grade::Plain);
    for (int i = 0; i < videoDevices_.size(); ++i) {
        events_.logLine(texts_.msg(QStringLiteral("log_cam_new")) + videoDevices_[i] + QStringLiteral("  ->  ") +
                     texts_.msg(QStringLiteral("log_cam_assign")) + QString::number(i),
                 grade::Plain);
        const QString num = QString::number(i);
        // Reuses the shared Profile member, so this must not run while a profile is being applied.
        Profile = defaultProfile(i, slotName(i, texts_));
        if (!saveProfile(Profile, profilePath(i)))
            events_.logLine(QStringLiteral("%1: cannot be written").arg(profilePath(i)), grade::Error);
        events_.logLine(texts_.msg(QStringLiteral("log_create_profile")) + num + u'.', grade::Plain);
    }
}

void CameraSlots::loadCameras() {
    // A first run means no .prf file at all; a single leftover profile skips creation for every
    // device.
    if (QDir(folders_.profile()).entryList({QStringLiteral("*.prf")}, QDir::Files).isEmpty())
        createFirstRunProfiles();
    for (int n = 0; n < kCount; ++n) {
        // A slot with no profile file fails with cameraInitError_ left empty, so it produces no
        // log line.
        if (applyProfile(n, profilePath(n))) {
            events_.logLine(texts_.msg(QStringLiteral("log_cam_ini")) + QString::number(n), grade::Plain);
            // A failed prepare is logged, but the slot still counts as loaded.
            if (!prepareCamera(n)) events_.logLine(texts_.msg(QStringLiteral("log_prepare_cam_fail")) + QString::number(n), grade::Plain);
        } else if (!cameraInitError_.isEmpty()) {
            events_.logLine(texts_.msg(QStringLiteral("log_cam_ini_fail")) + QString::number(n) + QStringLiteral(" <") +
                         cameraInitError_ + u'>',
                     grade::Notice);
        }
    }
}

// A missing file returns false without any log; into is changed only when the text passes its
// checks.
bool CameraSlots::readProfile(const QString &path, CameraProfile &into) {
    const StoredFile file = readStoredFile(path, kSettingsFileMaxBytes);
    if (!file.exists) return false;
    const QString text = decodeStoredText(file.bytes);
    // A problem found while reading the file takes precedence over checking its text.
    const QString problem = file.problem.isEmpty() ? settingsTextProblem(text) : file.problem;
    if (problem.isEmpty()) {
        into.values().setText(text);
        return true;
    }
    const KeptAside kept = keepUnreadableFile(path);
    events_.logLine(unreadableFileLine(texts_, texts_.msg(QStringLiteral("log_file_unreadable")), path, problem, kept),
                grade::Error);
    return false;
}

bool CameraSlots::storeProfile(int n, const CameraProfile &profile, QString *error) {
    const QString path = profilePath(n);
    if (saveProfile(profile, path)) return true;
    const QString text = QStringLiteral("%1: cannot be written").arg(path);
    events_.logLine(text, grade::Error);
    if (error) *error = text;
    return false;
}

void CameraSlots::releaseForSetup(int n) {
    CameraSlot &slot = this->slot(n);
    slot.capture().stopCapture();
    slot.capture().setConnected(false);
    slot.setLight(LightState::Idle);
    // A released camera is not polled: its poll would read a disconnected control.
    slot.stopMotionPolls();
    slot.setArmed(false);
}

bool CameraSlots::applyProfile(int n, const QString &path) {
    CameraSlot &s = slot(n);
    // No profile, or one told and moved aside just now: no second line about it.
    cameraInitError_.clear();
    if (!readProfile(path, Profile)) return false;
    // Disconnecting before the apply means a profile whose ACTIVE is not "True" leaves the slot
    // disconnected and Idle; a failed read above leaves the slot exactly as it was.
    s.capture().setConnected(false);
    s.setLight(LightState::Idle);
    return applyLoadedProfile(s, path);
}

// V_DEV is a position in a list that shifts when devices come and go; V_NAME names the
// source itself. When they disagree the name wins: V_DEV follows it, in the file too, and
// the move is logged. A named source that is gone fails the load rather than showing
// another camera's picture under this camera's title.
int CameraSlots::deviceOfProfile(int n, const QString &path) {
    // An unreadable V_DEV throws ProfileError, which applyLoadedProfile catches.
    const int device = Profile.required(profileKeys::VideoDevice);
    const QString name = Profile.get(profileKeys::VideoDeviceName);
    if (name.isEmpty()) return device;
    const CaptureDevice *atPosition = devices_->videoDevice(device);
    // Example: V_DEV 2 with V_NAME matching device 2 returns 2. If that name now sits at position
    // 0, the file gets V_DEV 0 and "2 -> 0" is logged.
    if (atPosition && atPosition->stableName == name) return device;
    const int found = indexOfStableName(devices_->devices().video, name);
    if (found < 0) {
        events_.logLine(texts_.msg(QStringLiteral("log_cam_source_gone")) + QString::number(n) + QStringLiteral(" <") + name +
                        u'>',
                    grade::Notice);
        // Caught in applyLoadedProfile, which turns it into msg_prof_ld_err.
        throw std::runtime_error("named source gone");
    }
    Profile.set(profileKeys::VideoDevice, found);
    // A failed save is logged, but the load goes on with the found position.
    if (!saveProfile(Profile, path)) events_.logLine(QStringLiteral("%1: cannot be written").arg(path), grade::Error);
    events_.logLine(texts_.msg(QStringLiteral("log_cam_source_moved")) + QString::number(n) + QStringLiteral(" <") + name +
                    QStringLiteral(">: ") + QString::number(device) + QStringLiteral(" -> ") + QString::number(found),
                grade::Notice);
    return found;
}

// Reads the files directly, without the checks or moving aside that readProfile does.
QList<int> CameraSlots::profilesHeldBySource(int videoIndex) const {
    QList<int> users;
    const CaptureDevice *device = devices_->videoDevice(videoIndex);
    if (!device) return users;
    for (int n = 0; n < kCount; ++n) {
        QFile file(profilePath(n));
        if (!file.open(QIODevice::ReadOnly)) continue;
        CameraProfile p;
        p.values().setText(decodeStoredText(file.readAll()));
        const QString name = p.get(profileKeys::VideoDeviceName);
        const int position = p.get(profileKeys::VideoDevice, -1);
        // An unreadable V_DEV reads as -1: it holds no source.
        const bool uses = name.isEmpty() ? position >= videoIndex : name == device->stableName;
        if (uses) users.append(n);
    }
    return users;
}

void CameraSlots::applyDeviceControls(const CaptureDevice &device, const QMap<quint32, int> &values) {
    // Only V4L2 sources get stored controls, and only when some are stored.
    if (device.kind != SourceKind::V4l2 || values.isEmpty()) return;
    // ioctls may wait on the device: they run on a pool thread.
    runOnPool([node = device.url, values, open = openControlPort] {
        if (std::unique_ptr<V4l2ControlPort> port = open(node)) applyControls(*port, values);
    });
}

bool CameraSlots::applyLoadedProfile(CameraSlot &s, const QString &path) {
    CaptureControl &capture = s.capture();
    CaptureChoices &choices = capture.choices;
    namespace k = profileKeys;
    // Any exception returns false with msg_prof_ld_err, but what was set before the throw, such as
    // the title, stays set.
    try {
        const int device = deviceOfProfile(s.n, path);
        // The range is checked after name resolution, so a V_DEV rewritten from a name is checked
        // too.
        if (device >= devices_->videoDeviceCount() || device < 0) throw std::runtime_error("no such device");

        s.setTitle(Profile.get(k::Title));
        choices.videoCodecIndex = int(videoCodecs_.indexOf(Profile.get(k::VideoCodec)));
        choices.audioCodecIndex = int(audioCodecs_.indexOf(Profile.get(k::AudioCodec)));
        choices.videoDeviceIndex = device;
        choices.videoInputIndex = Profile.required(k::VideoInput);
        // Only "True" turns audio on, and only then are A_DEV and A_PRT required.
        if (Profile.get(k::captureAudio)) {
            choices.audioDeviceIndex = Profile.required(k::AudioDevice);
            choices.audioInputIndex = Profile.required(k::AudioInput);
            choices.captureAudio = true;
        } else {
            choices.captureAudio = false;
            choices.audioDeviceIndex = -1;
            choices.audioInputIndex = -1;
        }
        s.setMotionThreshold(Profile.required(k::MotionSensitivity));
        choices.preSeconds = Profile.get(k::preSeconds, 3);
        // Out-of-range quality is clamped rather than rejected, e.g. 150 -> 100 and 0 -> 1.
        choices.encoderQuality = std::clamp(Profile.get(k::VideoQuality, 75), 1, 100);
        choices.container = containerNamed(Profile.get(k::Container));
        choices.subStreamUrl = Profile.get(k::SubStreamUrl).trimmed();

        if (Profile.get(k::Active)) {
            applyDeviceControls(*devices_->videoDevice(device), storedControls(Profile.values()));
            capture.setConnected(true);
            const int w = Profile.get(k::VideoWidth, 0), h = Profile.get(k::VideoHeight, 0);
            // A missing, zero or negative size, or one the capture rejects, falls back to 320 x
            // 240.
            if (w <= 0 || h <= 0 || !capture.setVideoFormat(w, h)) capture.setVideoFormat(320, 240);
            capture.display().setPreviewScale(true);
            capture.display().setPreview(true);
            s.setLight(LightState::Live);
            if (Profile.get(k::TimeStamp))
                capture.setTextOverlay(0, QStringLiteral("TIME"), 0, 0, QStringLiteral("Arial"), 9, 0xFFFFFF, 0xFF0000);
        }

        // Masks follow the format chosen above, so they are scaled to the real frame size; a
        // disconnected capture gets none.
        if (capture.isConnected()) {
            const QSize size = capture.videoFormat();
            for (int i = 0; i < 10; ++i) {
                // A mask exists only when its A<i>_X is non-empty; then all four of its numbers
                // are required.
                if (Profile.text(k::MaskLeft[i]).isEmpty()) continue;
                const QRect mask = scaledMask(QRect(Profile.required(k::MaskLeft[i]), Profile.required(k::MaskTop[i]),
                                                    Profile.required(k::MaskWidth[i]), Profile.required(k::MaskHeight[i])),
                                              size);
                capture.setMotionMask(i, mask.x(), mask.y(), mask.width(), mask.height());
            }
        }

        const bool armed = Profile.get(k::Armed);
        // Armed but not connected matches neither branch, so the slot's previous arm state and
        // polls stay as they were; upload below works the same way.
        if (capture.isConnected() && armed) {
            // start(10000) also sets the interval, so polls then run every ten seconds until
            // pollMotionEvery changes it.
            s.startMotionPolls(10000);  // the first poll after a profile waits ten seconds
            s.setArmed(true);
        } else if (!armed) {
            s.stopMotionPolls();
            s.setArmed(false);
        }
        const bool upload = Profile.get(k::Ftp);
        if (capture.isConnected() && upload) {
            s.setUploadOn(true);
            s.setUploadAppends(Profile.get(k::FtpAppend));
        } else if (!upload) {
            s.setUploadOn(false);
        }
        // RECORD can only switch recording on; "False" does not stop a running recording.
        if (capture.isConnected() && Profile.get(k::Record)) s.setRecording(true);
        return true;
    } catch (const std::exception &) {
        cameraInitError_ = texts_.msg(QStringLiteral("msg_prof_ld_err"));
        return false;
    }
}

bool CameraSlots::prepareCamera(int n) {
    CameraSlot &s = slot(n);
    // Running polls are restarted with a ten-second first delay, which also resets their interval.
    if (s.motionPollsRunning()) s.startMotionPolls(10000);
    return prepareCapture(n);
}

bool CameraSlots::prepareCapture(int n) {
    CameraSlot &s = slot(n);
    QDir().mkpath(logFolder_.path());
    // Only a connected capture gets its leftover holding file moved before the file is reused.
    if (s.capture().isConnected()) keepHoldingFile(n);
    s.capture().setCapFilename(holdingFile(n));
    if (s.capture().startCapture(!s.recording())) return true;
    // A capture that fails to start clears the recording state.
    s.setRecording(false);
    return false;
}

// A capture about to write its holding file would truncate it. What a crash or an early
// stretch of a recording left there is a recording like any other: it moves to a dated
// name under video/ and gets its Camera row. A rename in the same folder tree is one
// metadata change; the check reads the headers only.
void CameraSlots::keepHoldingFile(int n) {
    // Either container's: the choice may have changed since, and an H.265 camera writes MP4.
    for (RecordingContainer c : {RecordingContainer::Avi, RecordingContainer::Mp4})
        keepHoldingFile(n, withContainerSuffix(holdingFile(n), c));
}

void CameraSlots::keepHoldingFile(int n, const QString &holding) {
    // A missing file, or one whose headers show no pictures, is left alone.
    if (!QFileInfo::exists(holding) || !recordingHoldsPictures(holding)) return;
    const QString videoFolder = logFolder_.path() + QStringLiteral("video/");
    QDir().mkpath(videoFolder);
    const QString kept =
        unusedRecordingName(videoFolder, slot(n).name(), QFileInfo(holding).lastModified(), containerOfFile(holding));
    const QString number = QString::number(n);
    // On a failed rename the file stays where it is and an error is logged; no Camera row is
    // written.
    if (!QFile::rename(holding, kept)) {
        events_.logLine(texts_.msg(QStringLiteral("log_holding_kept_fail")) + number +
                        texts_.msg(QStringLiteral("log_cap_end_file")) + holding,
                    grade::Error);
        return;
    }
    // The row is logged under the slot number with the kind "M" and the file's new path.
    events_.logAlarm(number, QStringLiteral("M"), kept);
    events_.logLine(texts_.msg(QStringLiteral("log_holding_kept")) + number + texts_.msg(QStringLiteral("log_cap_end_file")) +
                    kept,
                grade::Notice);
}

// Stops each slot's capture and clears its connection and light; arm states, timers and recording
// flags are left as they are.
void CameraSlots::stopAll() {
    for (auto &s : slots_) {
        s->capture().stopCapture();
        s->capture().setConnected(false);
        s->setLight(LightState::Idle);
    }
}

}  // namespace vc
