/*
 * Runs the camera setup page. Choosing a slot from the camera list loads its profile into the page
 * and puts its device on a shared preview capture; Save or Cancel hands the camera back and closes
 * the page. isConfiguring holds while the save panel shows, and selectedCamera is valid only then.
 * profile_ holds the open camera's profile: fillPage reads it, the format and compressor dialogs
 * edit it, and saveCamera stores it. Network cameras are added, edited and removed through
 * sources.lst in the profile folder. Message boxes and dialogs go through function members that do
 * nothing, or answer no, on the offscreen platform.
 */
#include "ui/page_camera.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>

#include "camera/camera_slots.h"
#include "camera/network_camera_add.h"
#include "camera/capture/audio_source.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/queued_poster.h"
#include "camera/source_names.h"
#include "camera/capture/url_credentials.h"
#include "camera/capture/url_kinds.h"
#include "camera/source_messages.h"
#include "camera/sources_file.h"
#include "camera/v4l2_controls.h"
#include "camera/v4l2_formats.h"
#include "core/recording_files.h"
#include "platform/pool_job.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/camera_dialogs.h"
#include "ui/mask_areas.h"
#include "ui/network_camera_form.h"
#include "ui/panel.h"

namespace vc {
namespace {

// The video codec chosen when the list has no previous choice, or when the profile's codec is not
// offered.
const QString kDefaultCodec = QStringLiteral("XviD MPEG-4 Codec");
// Used when the profile has no size, or the device refuses the one asked for.
constexpr QSize kFallbackSize(320, 240);

// Presses on a list while no camera is selected bring the "select a camera" message
// instead of the list.
class PressWatch : public QObject {
public:
    // The watcher is parented to the watched widget, so it lives exactly as long as that widget.
    PressWatch(QWidget *w, std::function<bool()> refuse) : QObject(w), refuse_(std::move(refuse)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        // Returning true swallows the press, so the list never opens.
        return e->type() == QEvent::MouseButtonPress && refuse_();
    }

private:
    std::function<bool()> refuse_;
};

// Sizes offered for a V4L2 device whose driver lists none; the device takes the nearest it
// supports, and one it refuses falls back to 320 x 240.
QList<VideoFormat> commonSizes() {
    QList<VideoFormat> out;
    for (QSize s : {QSize(160, 120), QSize(320, 240), QSize(352, 288), QSize(640, 480), QSize(800, 600),
                    QSize(1024, 768), QSize(1280, 720), QSize(1920, 1080)})
        out.append(VideoFormat{s, 0, QString()});
    return out;
}

}  // namespace

CameraPage::CameraPage(Station &station, QWidget *tab, QObject *parent)
    : QObject(parent),
      station_(station),
      cameras_(station.cameras()),
      c_(buildCameraPage(tab)),
      poster_(std::make_shared<QueuedPoster>(this)) {
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    // Builds one closure per icon. Each shows a modal box over the camera sheet, or nothing
    // offscreen.
    auto box = [this, offscreen](QMessageBox::Icon icon) {
        return [this, offscreen, icon](const QString &text) {
            if (offscreen) return;  // nobody can answer a box there
            QMessageBox(icon, QStringLiteral("Vigilcore"), text, QMessageBox::Ok, c_.cameraSheet).exec();
        };
    };
    infoBox = box(QMessageBox::Information);
    warningBox = box(QMessageBox::Warning);
    errorBox = box(QMessageBox::Critical);
    askYesNo = [this, offscreen](const QString &q) {
        if (offscreen) return false;
        return QMessageBox::question(c_.cameraSheet, QStringLiteral("Vigilcore"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    beep = [] { QApplication::beep(); };
    // A dialog counts as accepted only when it was shown and accepted. Offscreen, every caller
    // sees a cancel.
    runDialog = [offscreen](QDialog &d) { return !offscreen && d.exec() == QDialog::Accepted; };
    // The default does nothing. uploadToggled calls openFtpSettings without a check, so it must
    // never be left empty. openAlarmSettings and openHelp are checked before use.
    openFtpSettings = [] {};

    CaptureControl &preview = cameras_.preview();
    masks_ = new MaskAreas(c_.previewPanel, c_.previewImage, c_.areaLeftLabel, c_.areaTopLabel, c_.areaRightLabel, c_.areaBottomLabel, preview, this);
    masks_->beep = [this] { beep(); };

    connect(c_.cameraCombo, &QComboBox::activated, this, &CameraPage::cameraChosen);
    // A press on the camera list refreshes the names outside setup and is never swallowed.
    new PressWatch(c_.cameraCombo, [this] {
        if (!isConfiguring()) listCameras();
        return false;
    });
    connect(c_.titleEdit, &QLineEdit::textEdited, this, &CameraPage::titleEdited);
    // Outside setup, a press on these lists is swallowed, and titleEdited always shows the "select
    // a camera" message.
    for (QComboBox *list : {c_.videoDeviceCombo, c_.videoInputCombo, c_.audioDeviceCombo, c_.audioInputCombo})
        new PressWatch(list, [this] {
            if (isConfiguring()) return false;
            titleEdited();
            return true;
        });
    connect(c_.videoDeviceCombo, &QComboBox::activated, this, &CameraPage::videoDeviceChosen);
    connect(c_.videoInputCombo, &QComboBox::activated, this, &CameraPage::videoInputChosen);
    connect(c_.audioDeviceCombo, &QComboBox::activated, this, &CameraPage::audioDeviceChosen);
    connect(c_.audioInputCombo, &QComboBox::activated, this, &CameraPage::audioInputChosen);
    connect(c_.videoFormatButton, &QToolButton::clicked, this, &CameraPage::openVideoFormat);
    connect(c_.videoSourceButton, &QToolButton::clicked, this, &CameraPage::openVideoSource);
    connect(c_.audioFormatButton, &QToolButton::clicked, this, &CameraPage::openAudioFormat);
    // The audio format and audio source buttons open the same dialog.
    connect(c_.audioSourceButton, &QToolButton::clicked, this, &CameraPage::openAudioFormat);
    connect(c_.videoCompressorButton, &QToolButton::clicked, this, &CameraPage::openVideoCompressor);
    connect(c_.audioCompressorButton, &QToolButton::clicked, this, &CameraPage::openAudioCompressor);
    connect(c_.compressBox, &QCheckBox::clicked, this, &CameraPage::compressToggled);
    connect(c_.containerCombo, &QComboBox::currentTextChanged, this, &CameraPage::showContainerNote);
    connect(c_.videoCodecCombo, &QComboBox::currentTextChanged, this, &CameraPage::showContainerNote);
    connect(c_.audioBox, &QCheckBox::clicked, this, &CameraPage::audioToggled);
    connect(c_.enabledBox, &QCheckBox::clicked, this, &CameraPage::enabledToggled);
    connect(c_.recordBox, &QCheckBox::clicked, this, &CameraPage::recordToggled);
    connect(c_.armedBox, &QCheckBox::clicked, this, &CameraPage::armedToggled);
    connect(c_.uploadBox, &QCheckBox::clicked, this, &CameraPage::uploadToggled);
    // The time overlay box also runs uploadToggled, which reads only the upload box.
    connect(c_.timeOverlayBox, &QCheckBox::clicked, this, &CameraPage::uploadToggled);
    // Moving the slider redraws the motion state against the new threshold.
    connect(c_.sensitivityBar, &QSlider::valueChanged, this, &CameraPage::previewNewFrame);
    connect(c_.saveButton, &QToolButton::clicked, this, &CameraPage::saveCamera);
    connect(c_.cancelButton, &QToolButton::clicked, this, &CameraPage::cancelCamera);
    connect(c_.helpButton, &QToolButton::clicked, this, &CameraPage::showCameraHelp);
    connect(c_.alarmPageButton, &QToolButton::clicked, this, [this] {
        if (openAlarmSettings) openAlarmSettings();
    });
    connect(c_.addNetworkButton, &QToolButton::clicked, this, &CameraPage::addNetworkCamera);
    connect(c_.editNetworkButton, &QToolButton::clicked, this, &CameraPage::editNetworkCamera);
    connect(c_.removeNetworkButton, &QToolButton::clicked, this, &CameraPage::removeNetworkCamera);
    connect(&preview.display(), &DisplayFeed::displayFrameReady, this, &CameraPage::previewNewFrame);
    connect(&cameras_.devices(), &DeviceCatalogue::changed, this, &CameraPage::fillDeviceLists);
    // The device lists are filled before the camera list. The camera list then starts with no
    // camera selected.
    fillDeviceLists();
    fillCameraList();
    c_.cameraCombo->setCurrentIndex(-1);
    c_.motionDetectedLabel->setStyleSheet(QStringLiteral("color: black"));
}

CameraPage::~CameraPage() {
    // Pending pool jobs hold their own copy of poster_, so it is detached before the page goes.
    // The preview's display size is reset as leaveConfiguring does.
    poster_->detach();
    cameras_.preview().display().setDisplaySize(QSize());
}

// Setup state is the save panel's visibility: shown by cameraChosen, hidden by leaveConfiguring.
bool CameraPage::isConfiguring() const { return !c_.savePanel->isHidden(); }

// Outside setup this is -1, even if the list shows an index.
int CameraPage::selectedCamera() const { return isConfiguring() ? c_.cameraCombo->currentIndex() : -1; }

QString CameraPage::sourcesPath() const { return station_.folders().profile() + QStringLiteral("sources.lst"); }

void CameraPage::openCameraPage() {
    fillCameraList();
    showMotionRecording();
    if (!isConfiguring()) c_.cameraCombo->setCurrentIndex(-1);
}

void CameraPage::showMotionRecording() {
    const SystemSettings &s = station_.settings();
    const InterfaceTexts &t = station_.texts();
    c_.motionRecordingLabel->setText(
        s.get(keys::MotionRecord)
            ? t.msg(QStringLiteral("cam_motion_rec_on")).replace(QLatin1String("%1"), QString::number(s.get(keys::MotionRecordSeconds)))
            : t.msg(QStringLiteral("cam_motion_rec_off")));
}

void CameraPage::fillCameraList() {
    // The selected position survives the refill; clear() alone would reset it to -1.
    const int keep = c_.cameraCombo->currentIndex();
    c_.cameraCombo->clear();
    for (int n = 0; n < CameraSlots::kCount; ++n) c_.cameraCombo->addItem(cameraName(cameras_.slot(n), station_.texts()));
    c_.cameraCombo->setCurrentIndex(keep);
}

void CameraPage::listCameras() { fillCameraList(); }

void CameraPage::fillDeviceLists() {
    // Positions stay the ones selected; a list read again after a change keeps the device
    // selected by its stable name.
    const DeviceCatalogue &d = cameras_.devices();
    // The video device is remembered by stable name. After the refill, indexOfStableName finds its
    // new position, or -1 if it is gone. The audio device is kept only by position, and a position
    // past the new count becomes -1.
    const QString chosen = [&] {
        const CaptureDevice *dev = d.videoDevice(c_.videoDeviceCombo->currentIndex());
        return dev ? dev->stableName : QString();
    }();
    const int audio = c_.audioDeviceCombo->currentIndex();
    c_.videoDeviceCombo->clear();
    for (int i = 0; i < d.videoDeviceCount(); ++i) c_.videoDeviceCombo->addItem(d.videoDeviceName(i));
    c_.videoDeviceCombo->setCurrentIndex(indexOfStableName(d.devices().video, chosen));
    c_.audioDeviceCombo->clear();
    for (int i = 0; i < d.audioDeviceCount(); ++i) c_.audioDeviceCombo->addItem(d.audioDeviceName(i));
    c_.audioDeviceCombo->setCurrentIndex(audio < c_.audioDeviceCombo->count() ? audio : -1);
    const QString vcodec = c_.videoCodecCombo->currentText(), acodec = c_.audioCodecCombo->currentText();
    c_.videoCodecCombo->clear();
    c_.videoCodecCombo->addItems(videoCodecNames());
    // An empty previous codec, as on the first fill, selects the default codec.
    c_.videoCodecCombo->setCurrentIndex(c_.videoCodecCombo->findText(vcodec.isEmpty() ? kDefaultCodec : vcodec));
    c_.audioCodecCombo->clear();
    c_.audioCodecCombo->addItems(audioCodecNames());
    c_.audioCodecCombo->setCurrentIndex(c_.audioCodecCombo->findText(acodec));
}

void CameraPage::titleEdited() {
    // Only a selected camera during setup lets editing pass. Otherwise the message is shown and
    // the focus goes to the camera list; the typed text stays.
    if (c_.cameraCombo->currentIndex() >= 0 && isConfiguring()) return;
    infoBox(station_.texts().msg(QStringLiteral("msg_sel_cam")));
    c_.cameraCombo->setFocus();
}

void CameraPage::cameraChosen(int n) {
    // Ignored during setup and for positions outside the slots.
    if (n < 0 || n >= CameraSlots::kCount || isConfiguring()) return;
    const InterfaceTexts &t = station_.texts();
    CameraSlot &slot = cameras_.slot(n);
    if (slot.recording()) {
        warningBox(t.msg(QStringLiteral("msg_cam_recording")));
        c_.cameraCombo->setCurrentIndex(-1);
        return;
    }
    if (slot.capture().isConnected() &&
        !askYesNo(t.msg(QStringLiteral("msg_cam_off1")) + QString::number(n) + t.msg(QStringLiteral("msg_cam_off2")))) {
        c_.cameraCombo->setCurrentIndex(-1);
        return;
    }
    c_.cameraListPanel->hide();
    c_.selectedTitleLabel->setText(c_.cameraCombo->itemText(n));
    // The panel is shown before fillPage, so isConfiguring and selectedCamera already hold while
    // the profile fills the page.
    c_.savePanel->show();
    cameras_.releaseForSetup(n);
    // The preview is sized to the mask image size. leaveConfiguring sets it back to an empty size.
    cameras_.preview().display().setDisplaySize(MaskAreas::kImageSize, 25);
    fillPage(n);
}

void CameraPage::fillPage(int n) {
    if (!cameras_.readProfile(cameras_.profilePath(n), profile_)) {
        // No profile yet (or an unreadable one, now moved aside): the page keeps what it
        // shows, and saving creates one. The profile starts empty so that nothing of
        // another camera's is saved with it.
        profile_.clear();
        return;
    }
    // While filling_ is set, uploadToggled asks no FTP questions. It is cleared after the try, so
    // an exception caught below also clears it.
    filling_ = true;
    try {
        namespace k = profileKeys;
        const CameraProfile &p = profile_;
        c_.titleEdit->setText(p.get(k::Title));
        // The address only: its password is kept, never shown.
        c_.subStreamEdit->setText(splitUrlCredentials(p.get(k::SubStreamUrl)).address);
        c_.containerCombo->setCurrentText(containerText(containerNamed(p.get(k::Container))));
        const int vcodec = c_.videoCodecCombo->findText(p.get(k::VideoCodec));
        // A stored codec that is not in the list falls back to the default codec.
        c_.videoCodecCombo->setCurrentIndex(vcodec >= 0 ? vcodec : c_.videoCodecCombo->findText(kDefaultCodec));
        c_.audioCodecCombo->setCurrentIndex(c_.audioCodecCombo->findText(p.get(k::AudioCodec)));
        const int device = p.required(k::VideoDevice);
        // A stored device index past the current list leaves no device chosen.
        c_.videoDeviceCombo->setCurrentIndex(device < c_.videoDeviceCombo->count() ? device : -1);
        // videoDeviceChosen reconnects the preview and refills the input list. That is why the
        // video input is set after it, below.
        videoDeviceChosen();
        const bool audio = p.get(k::captureAudio);
        setChecked(c_.audioBox, audio);
        if (audio) {
            const int a = p.required(k::AudioDevice);
            c_.audioDeviceCombo->setCurrentIndex(a < c_.audioDeviceCombo->count() ? a : -1);
            // Called before the audio input is set, for the same reason: it refills the input
            // list.
            audioDeviceChosen();
        }
        const int input = p.required(k::VideoInput);
        c_.videoInputCombo->setCurrentIndex(input < c_.videoInputCombo->count() ? input : -1);
        if (audio) {
            const int a = p.required(k::AudioInput);
            c_.audioInputCombo->setCurrentIndex(a < c_.audioInputCombo->count() ? a : -1);
        }
        // A profile with neither FTP mode stored gets overwrite on and append off.
        if (p.text(k::FtpOverwrite).isEmpty() && p.text(k::FtpAppend).isEmpty()) {
            profile_.set(k::FtpOverwrite, true);
            profile_.set(k::FtpAppend, false);
        }
        if (p.text(k::Record).isEmpty()) profile_.set(k::Record, false);
        cameras_.preview().choices.videoInputIndex = c_.videoInputCombo->currentIndex();
        setChecked(c_.enabledBox, p.required(k::Active));
        setChecked(c_.recordBox, p.required(k::Record));
        setChecked(c_.armedBox, p.required(k::Armed));
        setChecked(c_.uploadBox, p.required(k::Ftp));
        c_.uploadOverwriteButton->setChecked(p.required(k::FtpOverwrite));
        c_.uploadAppendButton->setChecked(p.required(k::FtpAppend));
        setChecked(c_.timeOverlayBox, p.required(k::TimeStamp));
        c_.sensitivityBar->setValue(p.required(k::MotionSensitivity));
        for (int i = 0; i < MaskAreas::kCount; ++i) {
            // An area with no stored left edge is skipped, and masks_ keeps what it already has
            // for it.
            if (p.text(k::MaskLeft[i]).isEmpty()) continue;
            masks_->setArea(i, QRect(p.required(k::MaskLeft[i]), p.required(k::MaskTop[i]), p.required(k::MaskWidth[i]),
                                     p.required(k::MaskHeight[i])));
        }
    } catch (const std::exception &) {
        errorBox(station_.texts().msg(QStringLiteral("msg_prof_ld_err")));
    }
    filling_ = false;
}

// setChecked does not emit clicked, so the box's handler is called here, and only when the state
// really changes. For example, unchecking enabledBox runs enabledToggled, which clears armedBox
// and uploadBox the same way.
void CameraPage::setChecked(QCheckBox *box, bool on) {
    if (box->isChecked() == on) return;
    box->setChecked(on);
    if (box == c_.compressBox) compressToggled();
    else if (box == c_.audioBox) audioToggled();
    else if (box == c_.enabledBox) enabledToggled();
    else if (box == c_.recordBox) recordToggled();
    else if (box == c_.armedBox) armedToggled();
    else if (box == c_.uploadBox || box == c_.timeOverlayBox) uploadToggled();
}

void CameraPage::connectPreview() {
    CaptureControl &preview = cameras_.preview();
    preview.setConnected(true);
    const int w = profile_.get(profileKeys::VideoWidth, 0), h = profile_.get(profileKeys::VideoHeight, 0);
    // A missing or non-positive size, or one the device refuses, opens the preview at 320 x 240.
    if (w <= 0 || h <= 0 || !preview.setVideoFormat(w, h)) preview.setVideoFormat(kFallbackSize.width(), kFallbackSize.height());
    preview.display().setPreviewScale(true);
    preview.display().setPreview(true);
}

void CameraPage::videoDeviceChosen() {
    const int chosen = c_.videoDeviceCombo->currentIndex();
    const InterfaceTexts &t = station_.texts();
    // Looks at every connected slot using the same device index. A yes clears the device choice
    // and returns before the preview is touched.
    for (int k = 0; k < CameraSlots::kCount && chosen >= 0; ++k) {
        const CaptureControl &capture = cameras_.slot(k).capture();
        if (!capture.isConnected() || capture.choices.videoDeviceIndex != chosen) continue;
        if (askYesNo(t.msg(QStringLiteral("msg_cam_used")) + QString::number(k) + QStringLiteral(". ") +
                     t.msg(QStringLiteral("msg_cam_continue")))) {
            c_.videoDeviceCombo->setCurrentIndex(-1);
            return;
        }
    }
    CaptureControl &preview = cameras_.preview();
    // The preview is disconnected before the input list is refilled. It reconnects only when a
    // device is chosen, starting at input 0.
    preview.setConnected(false);
    c_.videoInputCombo->clear();
    if (chosen < 0) return;
    preview.choices.videoDeviceIndex = chosen;
    connectPreview();
    const DeviceCatalogue &d = cameras_.devices();
    for (int i = 0; i < d.videoInputCount(chosen); ++i) c_.videoInputCombo->addItem(d.videoInputName(chosen, i));
    c_.videoInputCombo->setCurrentIndex(c_.videoInputCombo->count() ? 0 : -1);
    preview.choices.videoInputIndex = 0;
}

void CameraPage::videoInputChosen() { cameras_.preview().choices.videoInputIndex = c_.videoInputCombo->currentIndex(); }

void CameraPage::audioDeviceChosen() {
    CaptureControl &preview = cameras_.preview();
    preview.setConnected(false);
    c_.audioInputCombo->clear();
    const int chosen = c_.audioDeviceCombo->currentIndex();
    if (chosen < 0) return;
    preview.choices.audioDeviceIndex = chosen;
    preview.choices.captureAudio = true;
    connectPreview();
    // Audio choices switch audio capture on and turn on the preview's audio.
    preview.display().setPreviewAudio(true);
    const DeviceCatalogue &d = cameras_.devices();
    for (int i = 0; i < d.audioInputCount(chosen); ++i) c_.audioInputCombo->addItem(d.audioInputName(chosen, i));
    c_.audioInputCombo->setCurrentIndex(c_.audioInputCombo->count() ? 0 : -1);
    preview.choices.audioInputIndex = 0;
}

void CameraPage::audioInputChosen() { cameras_.preview().choices.audioInputIndex = c_.audioInputCombo->currentIndex(); }

void CameraPage::openVideoFormat() {
    CaptureControl &preview = cameras_.preview();
    if (!preview.isConnected()) return;
    const int chosen = c_.videoDeviceCombo->currentIndex();
    const CaptureDevice *device = cameras_.devices().videoDevice(chosen);
    if (!device) return;
    if (device->kind != SourceKind::V4l2) {
        // Non-V4L2 sources get the catalogue's formats. The dialog is fixed when the URL kind's
        // size rule is OwnSize, and then its choice is not applied.
        showFormatDialog(cameras_.devices().supportedVideoFormats(chosen), urlKindRow(urlKindOf(*device)).sizeRule == SizeRule::OwnSize);
        return;
    }
    // The driver is asked on a pool thread; the dialog opens when it has answered.
    const QString node = device->url;
    // The pool job holds a copy of poster_, and the posted call runs back on the page. It checks
    // that setup is still open and the preview still connected, since either may have changed
    // while the driver answered. An empty answer offers commonSizes.
    runOnPool([node, poster = poster_, this] {
        QList<VideoFormat> formats = listV4l2Formats(node);
        poster->post([this, formats] {
            if (isConfiguring() && cameras_.preview().isConnected()) showFormatDialog(formats.isEmpty() ? commonSizes() : formats, false);
        });
    });
}

void CameraPage::showFormatDialog(const QList<VideoFormat> &offered, bool fixed) {
    CaptureControl &preview = cameras_.preview();
    VideoFormatDialog dialog(station_.texts(), offered, preview.videoFormat(), fixed, c_.cameraSheet);
    if (!runDialog(dialog) || fixed) return;
    const QSize size = dialog.chosenSize();
    // A refused size falls back to 320 x 240, but the profile keeps the chosen size until the
    // timer below replaces it with what videoFormat reports.
    if (!preview.setVideoFormat(size.width(), size.height())) preview.setVideoFormat(kFallbackSize.width(), kFallbackSize.height());
    profile_.set(profileKeys::VideoWidth, size.width());
    profile_.set(profileKeys::VideoHeight, size.height());
    // The size in use once the device has reopened at it (a device may take a neighbour).
    QTimer::singleShot(1000, this, [this] {
        const QSize inUse = cameras_.preview().videoFormat();
        if (!isConfiguring() || !cameras_.preview().isConnected()) return;
        profile_.set(profileKeys::VideoWidth, inUse.width());
        profile_.set(profileKeys::VideoHeight, inUse.height());
    });
}

void CameraPage::openVideoSource() {
    CaptureControl &preview = cameras_.preview();
    if (!preview.isConnected()) return;
    const CaptureDevice *device = cameras_.devices().videoDevice(c_.videoDeviceCombo->currentIndex());
    if (!device) return;
    const InterfaceTexts &t = station_.texts();
    if (device->kind != SourceKind::V4l2) {
        const SourceProblem problem = preview.sourceProblem();
        // A network source gets a read-only dialog with its address and either "connected" or its
        // problem text.
        const QString state = problem == SourceProblem::None ? t.msg(QStringLiteral("dlg_connected"))
                                                             : t.msg(SourceMessages::problemKey(problem));
        VideoSourceDialog dialog(t, splitUrlCredentials(device->url).address, state, c_.cameraSheet);
        runDialog(dialog);
        return;
    }
    const QString node = device->url;
    // The port opener is copied so the dialog's closure holds its own copy.
    auto open = cameras_.openControlPort;
    VideoSourceDialog dialog(t, [open, node] { return open(node); }, c_.cameraSheet);
    const bool ok = runDialog(dialog);
    if (!ok) dialog.reject();  // the device back as it was
    // Pending control writes finish in both cases, after a cancel has put the device back.
    dialog.finishWrites();
    if (!ok) return;
    // Changed controls are merged over the stored ones. For example, stored {A:1, B:2} with
    // changed {B:5} gives {A:1, B:5}.
    QMap<quint32, int> values = storedControls(profile_.values());
    const QMap<quint32, int> changed = dialog.changedValues();
    for (auto it = changed.begin(); it != changed.end(); ++it) values.insert(it.key(), it.value());
    storeControls(profile_.values(), values);
}

void CameraPage::openAudioFormat() {
    if (!cameras_.preview().isConnected()) return;
    AudioSourceDialog dialog(station_.texts(), c_.audioDeviceCombo->currentText(), AudioSource::kSampleRate, c_.cameraSheet);
    runDialog(dialog);
}

void CameraPage::openVideoCompressor() {
    // The codec index is recorded on the preview. Quality and pre-recording seconds default to 75
    // and 3 when the profile lacks them.
    cameras_.preview().choices.videoCodecIndex = c_.videoCodecCombo->currentIndex();
    CompressorDialog dialog(station_.texts(), c_.videoCodecCombo->currentText(), profile_.get(profileKeys::VideoQuality, 75),
                            profile_.get(profileKeys::preSeconds, 3), c_.cameraSheet);
    if (!runDialog(dialog)) return;
    profile_.set(profileKeys::VideoQuality, dialog.quality()->value());
    profile_.set(profileKeys::preSeconds, dialog.preSeconds()->value());
}

void CameraPage::openAudioCompressor() {
    // The sound codecs (PCM, MP3) have no settings of their own.
    cameras_.preview().choices.audioCodecIndex = c_.audioCodecCombo->currentIndex();
    infoBox(station_.texts().msg(QStringLiteral("dlg_no_codec_options")));
}

// Motion JPEG copied into MP4 is allowed, but fewer players take it than in AVI: say so.
void CameraPage::showContainerNote() {
    c_.containerNote->setVisible(c_.containerCombo->currentText() == containerText(RecordingContainer::Mp4) &&
                                 c_.videoCodecCombo->currentText() == QLatin1String("Motion JPEG"));
}

void CameraPage::compressToggled() {
    const bool on = c_.compressBox->isChecked();
    // The casts give the initializer list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(c_.videoCodecLabel), static_cast<QWidget *>(c_.audioCodecLabel),
                       static_cast<QWidget *>(c_.videoCodecCombo), static_cast<QWidget *>(c_.audioCodecCombo),
                       static_cast<QWidget *>(c_.videoCompressorButton), static_cast<QWidget *>(c_.audioCompressorButton)})
        w->setVisible(on);
}

void CameraPage::audioToggled() {
    const bool on = c_.audioBox->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(c_.audioDeviceCombo), static_cast<QWidget *>(c_.audioInputCombo),
                       static_cast<QWidget *>(c_.audioCodecCombo), static_cast<QWidget *>(c_.audioFormatButton),
                       static_cast<QWidget *>(c_.audioSourceButton), static_cast<QWidget *>(c_.audioCompressorButton)})
        w->setEnabled(on);
}

void CameraPage::enabledToggled() {
    // Unchecking enabledBox clears armed and upload. Checking record, armed or upload checks
    // enabledBox again, so those never stay on without it.
    if (c_.enabledBox->isChecked()) return;
    setChecked(c_.armedBox, false);
    setChecked(c_.uploadBox, false);
}

void CameraPage::recordToggled() {
    if (c_.recordBox->isChecked()) setChecked(c_.enabledBox, true);
}

void CameraPage::armedToggled() {
    if (c_.armedBox->isChecked()) setChecked(c_.enabledBox, true);
}

void CameraPage::uploadToggled() {
    const bool on = c_.uploadBox->isChecked();
    c_.uploadOverwriteButton->setEnabled(on);
    c_.uploadAppendButton->setEnabled(on);
    if (!on) return;
    setChecked(c_.enabledBox, true);
    // The questions belong to the operator's click; a profile being loaded asks nothing.
    if (filling_ || !station_.settings().get(keys::FtpServer).isEmpty()) return;
    const InterfaceTexts &t = station_.texts();
    if (!askYesNo(t.msg(QStringLiteral("msg_ftp_config")))) return;
    if (askYesNo(t.msg(QStringLiteral("msg_save_camset")))) saveCamera();
    else cancelCamera();
    openFtpSettings();
}

void CameraPage::previewNewFrame() {
    CaptureControl &preview = cameras_.preview();
    if (!preview.isConnected()) return;
    const QImage picture = preview.display().displayFrame();
    if (!picture.isNull()) c_.previewImage->setPicture(picture);
    const int level = preview.motionLevelNow();
    c_.sensitivityBar->setLevel(level);
    // Motion shows when the level reaches the slider value. For example, slider 40 and level 40
    // turns the label red.
    const bool motion = level >= c_.sensitivityBar->value();
    c_.motionDetectedLabel->setStyleSheet(motion ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    c_.motionDetectedLabel->setProperty("motion", motion);
}

void CameraPage::saveCamera() {
    CaptureControl &preview = cameras_.preview();
    // The preview is disconnected first. A refused save (no setup or no device) only beeps, and
    // the page stays open without a preview.
    preview.setConnected(false);
    c_.previewImage->update();
    const int n = selectedCamera();
    const int device = c_.videoDeviceCombo->currentIndex();
    if (n < 0 || device < 0) {
        beep();
        return;
    }
    namespace k = profileKeys;
    CameraProfile &p = profile_;
    // A blank title stores the slot's name from the camera list.
    const QString title = c_.titleEdit->text().trimmed().isEmpty() ? c_.cameraCombo->itemText(n) : c_.titleEdit->text();
    p.set(k::Title, title);
    p.set(k::VideoDevice, device);
    p.set(k::VideoInput, c_.videoInputCombo->currentIndex());
    p.set(k::AudioDevice, c_.audioDeviceCombo->currentIndex());
    p.set(k::AudioInput, c_.audioInputCombo->currentIndex());
    p.set(k::captureAudio, c_.audioBox->isChecked());
    p.set(k::Active, c_.enabledBox->isChecked());
    p.set(k::Record, c_.recordBox->isChecked());
    p.set(k::Armed, c_.armedBox->isChecked());
    p.set(k::Ftp, c_.uploadBox->isChecked());
    p.set(k::MotionSensitivity, c_.sensitivityBar->value());
    p.set(k::TimeStamp, c_.timeOverlayBox->isChecked());
    p.set(k::FtpOverwrite, c_.uploadOverwriteButton->isChecked());
    p.set(k::FtpAppend, c_.uploadAppendButton->isChecked());
    p.set(k::VideoCodec, c_.videoCodecCombo->currentText());
    p.set(k::AudioCodec, c_.audioCodecCombo->currentText());
    p.set(k::Container, c_.containerCombo->currentText());
    // The page shows only the address, so withStoredCredentials combines the typed address with
    // the credentials already stored.
    p.set(k::SubStreamUrl, withStoredCredentials(c_.subStreamEdit->text().trimmed(), profile_.get(k::SubStreamUrl)));
    for (int i = 0; i < MaskAreas::kCount; ++i) {
        const QRect r = masks_->area(i);
        p.set(k::MaskLeft[i], r.x());
        p.set(k::MaskTop[i], r.y());
        p.set(k::MaskWidth[i], r.width());
        p.set(k::MaskHeight[i], r.height());
        // Each area is cleared once copied, so the next camera starts without it.
        masks_->setArea(i, QRect());
    }
    if (const CaptureDevice *d = cameras_.devices().videoDevice(device)) p.set(k::VideoDeviceName, d->stableName);

    const QString path = cameras_.profilePath(n);
    QString error;
    // If storing fails, the page stays in setup and shows the error.
    if (!cameras_.storeProfile(n, p, &error)) {
        errorBox(error);
        return;
    }
    // The page leaves setup whether or not the camera could start again with its new profile.
    if (cameras_.applyProfile(n, path)) cameras_.prepareCamera(n);
    else errorBox(cameras_.cameraInitError());
    leaveConfiguring();
}

void CameraPage::cancelCamera() {
    cameras_.preview().setConnected(false);
    const int n = selectedCamera();
    // Cancel applies the stored profile again, so the camera returns to its saved setup.
    if (n >= 0 && cameras_.applyProfile(n, cameras_.profilePath(n))) cameras_.prepareCamera(n);
    leaveConfiguring();
}

void CameraPage::leaveConfiguring() {
    CaptureControl &preview = cameras_.preview();
    preview.display().setDisplaySize(QSize());
    c_.cameraCombo->setCurrentIndex(-1);
    c_.savePanel->hide();
    c_.cameraListPanel->show();
    // Free rectangles and a preview without masks, ready for the next camera.
    masks_->clearAll();
    masks_->applyToPreview();
    c_.sensitivityBar->setLevel(0);
    c_.previewImage->setPicture(QImage());
    fillCameraList();
    c_.cameraCombo->setCurrentIndex(-1);
}

void CameraPage::showCameraHelp() {
    if (openHelp) openHelp(QStringLiteral("CameraSetup"));
}

int CameraPage::sourcesListIndex(int videoIndex) const {
    const CaptureDevice *d = cameras_.devices().videoDevice(videoIndex);
    if (!d) return -1;
    // -1 when the device is unknown, sources.lst does not load, or the device's stable name
    // differs from its name.
    SourcesFile file(sourcesPath());
    if (!file.load()) return -1;
    // A sources.lst camera is known by its name there; a V4L2 node by a path, never its name.
    if (d->stableName != d->name) return -1;
    return file.indexOfName(d->stableName);
}

bool CameraPage::storeSources(const std::function<bool(SourcesFile &)> &edit, const QString &logKey, const QString &name) {
    // editSources returns a problem text. Empty means the change was stored.
    const QString problem = editSources(sourcesChange(), edit, logKey, name);
    if (!problem.isEmpty()) errorBox(problem);
    return problem.isEmpty();
}

SourcesChange CameraPage::sourcesChange() { return {cameras_, station_.log(), station_.texts(), sourcesPath()}; }

void CameraPage::addNetworkCamera() {
    NetworkCameraForm form(station_.texts(), SourceEntry{}, c_.cameraSheet);
    // The new camera goes into the slot being set up, else the first free one.
    QStringList names;
    for (int n = 0; n < CameraSlots::kCount; ++n) names << cameraName(cameras_.slot(n), station_.texts());
    const int opened = selectedCamera();
    // The slot being set up, if any, otherwise firstFreeSlot.
    form.offerSlots(names, opened >= 0 ? opened : cameras_.firstFreeSlot());
    if (!runDialog(form)) return;
    const SourceEntry e = form.entry();
    const int n = form.chosenSlot();
    std::function<void(int)> place;
    // Placing happens only when a slot was chosen. The name and sub-stream URL are captured now,
    // from the accepted form.
    if (n >= 0) place = [this, n, name = e.name, sub = form.subStreamUrl()](int device) { placeNewSource(n, device, name, sub); };
    const QString problem = addNetworkSource(sourcesChange(), e, this, std::move(place));
    if (!problem.isEmpty()) errorBox(problem);
}

void CameraPage::placeNewSource(int n, int device, const QString &name, const QString &subStreamUrl) {
    // Setup is closed first, so the slot being set up is not left open while the new source takes
    // it.
    if (isConfiguring()) {
        cameras_.preview().setConnected(false);
        leaveConfiguring();
    }
    if (!cameras_.placeSource(n, device, name, subStreamUrl)) errorBox(cameras_.cameraInitError());
    fillCameraList();
}

void CameraPage::editNetworkCamera() {
    const int index = sourcesListIndex(c_.videoDeviceCombo->currentIndex());
    if (index < 0) {
        infoBox(station_.texts().msg(QStringLiteral("msg_source_not_network")));
        return;
    }
    SourcesFile file(sourcesPath());
    file.load();
    // value() gives an empty entry if the index is past the loaded list.
    const SourceEntry old = file.entries().value(index);
    NetworkCameraForm form(station_.texts(), old, c_.cameraSheet);
    // Profiles name their source: a camera keeps its name, and so its profiles.
    form.nameEdit->setReadOnly(true);
    if (!runDialog(form)) return;
    const SourceEntry e = form.entry();
    // Runs only when the change was stored, a device is chosen and the preview is connected. The
    // connection is made on the next event-loop pass. After that, the next
    // DeviceCatalogue::changed calls videoDeviceChosen once, and the connection then drops.
    if (storeSources([&e, index](SourcesFile &f) { return f.replace(index, e); }, QStringLiteral("log_source_changed"),
                     e.name) &&
        c_.videoDeviceCombo->currentIndex() >= 0 && cameras_.preview().isConnected())
        QTimer::singleShot(0, this, [this] {
            // The preview reopens on the new address once the list has it.
            connect(&cameras_.devices(), &DeviceCatalogue::changed, this, [this] { videoDeviceChosen(); },
                    Qt::SingleShotConnection);
        });
}

void CameraPage::removeNetworkCamera() {
    const int chosen = c_.videoDeviceCombo->currentIndex();
    const int index = sourcesListIndex(chosen);
    const InterfaceTexts &t = station_.texts();
    if (index < 0) {
        infoBox(t.msg(QStringLiteral("msg_source_not_network")));
        return;
    }
    // A source that any camera's profile uses is refused, and the message names those cameras.
    const QList<int> users = cameras_.profilesHeldBySource(chosen);
    if (!users.isEmpty()) {
        QStringList names;
        for (int n : users) names << cameraName(cameras_.slot(n), station_.texts());
        errorBox(t.msg(QStringLiteral("msg_source_in_use")) + names.join(QStringLiteral(", ")));
        return;
    }
    const QString name = c_.videoDeviceCombo->currentText();
    // The preview is disconnected and the device choice cleared before the entry is removed from
    // sources.lst.
    cameras_.preview().setConnected(false);
    c_.videoDeviceCombo->setCurrentIndex(-1);
    c_.videoInputCombo->clear();
    storeSources([index](SourcesFile &f) { return f.remove(index); }, QStringLiteral("log_source_removed"), name);
}

}  // namespace vc
