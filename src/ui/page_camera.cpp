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
#include "platform/pool_job.h"
#include "settings/settings_keys.h"
#include "station/station.h"
#include "ui/camera_dialogs.h"
#include "ui/mask_areas.h"
#include "ui/network_camera_form.h"
#include "ui/panel.h"

namespace vc {
namespace {

const QString kDefaultCodec = QStringLiteral("XviD MPEG-4 Codec");
constexpr QSize kFallbackSize(320, 240);

// Presses on a list while no camera is selected bring the "select a camera" message
// instead of the list.
class PressWatch : public QObject {
public:
    PressWatch(QWidget *w, std::function<bool()> refuse) : QObject(w), refuse_(std::move(refuse)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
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
    auto box = [this, offscreen](QMessageBox::Icon icon) {
        return [this, offscreen, icon](const QString &text) {
            if (offscreen) return;  // nobody can answer a box there
            QMessageBox(icon, QStringLiteral("Vigilcore"), text, QMessageBox::Ok, c_.Tab_camset).exec();
        };
    };
    infoBox = box(QMessageBox::Information);
    warningBox = box(QMessageBox::Warning);
    errorBox = box(QMessageBox::Critical);
    askYesNo = [this, offscreen](const QString &q) {
        if (offscreen) return false;
        return QMessageBox::question(c_.Tab_camset, QStringLiteral("Vigilcore"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    beep = [] { QApplication::beep(); };
    runDialog = [offscreen](QDialog &d) { return !offscreen && d.exec() == QDialog::Accepted; };
    openFtpSettings = [] {};

    CaptureControl &preview = cameras_.Preview();
    masks_ = new MaskAreas(c_.P_preview, c_.ImgPreview, c_.P1x, c_.P1y, c_.P2x, c_.P2y, preview, this);
    masks_->beep = [this] { beep(); };

    connect(c_.CB_camlist, &QComboBox::activated, this, &CameraPage::CB_camlistChange);
    new PressWatch(c_.CB_camlist, [this] {
        if (!isConfiguring()) CB_camlistDropDown();
        return false;
    });
    connect(c_.E_CamDescp, &QLineEdit::textEdited, this, &CameraPage::E_CamDescpChange);
    for (QComboBox *list : {c_.LCB_VideoDevice, c_.LCB_VideoInput, c_.LCB_AudioDevice, c_.LCB_AudioInput})
        new PressWatch(list, [this] {
            if (isConfiguring()) return false;
            E_CamDescpChange();
            return true;
        });
    connect(c_.LCB_VideoDevice, &QComboBox::activated, this, &CameraPage::LCB_VideoDeviceChange);
    connect(c_.LCB_VideoInput, &QComboBox::activated, this, &CameraPage::LCB_VideoInputChange);
    connect(c_.LCB_AudioDevice, &QComboBox::activated, this, &CameraPage::LCB_AudioDeviceChange);
    connect(c_.LCB_AudioInput, &QComboBox::activated, this, &CameraPage::LCB_AudioInputChange);
    connect(c_.SB_VideoFormat, &QToolButton::clicked, this, &CameraPage::SB_VideoFormatClick);
    connect(c_.SB_VideoSource, &QToolButton::clicked, this, &CameraPage::SB_VideoSourceClick);
    connect(c_.SB_AudioFormat, &QToolButton::clicked, this, &CameraPage::SB_AudioFormatClick);
    connect(c_.SB_AudioSource, &QToolButton::clicked, this, &CameraPage::SB_AudioFormatClick);
    connect(c_.SB_vcodec, &QToolButton::clicked, this, &CameraPage::SB_vcodecClick);
    connect(c_.SB_acodec, &QToolButton::clicked, this, &CameraPage::SB_acodecClick);
    connect(c_.CB_codec, &QCheckBox::clicked, this, &CameraPage::CB_codecClick);
    connect(c_.CB_camset_audio, &QCheckBox::clicked, this, &CameraPage::CB_camset_audioClick);
    connect(c_.CB_camset_enable, &QCheckBox::clicked, this, &CameraPage::CB_camset_enableClick);
    connect(c_.CB_camset_rec, &QCheckBox::clicked, this, &CameraPage::CB_camset_recClick);
    connect(c_.CB_camset_armed, &QCheckBox::clicked, this, &CameraPage::CB_camset_armedClick);
    connect(c_.CB_camset_ftp, &QCheckBox::clicked, this, &CameraPage::CB_camset_ftpClick);
    connect(c_.CB_camset_time, &QCheckBox::clicked, this, &CameraPage::CB_camset_ftpClick);
    connect(c_.TB_MotionS, &QSlider::valueChanged, this, &CameraPage::PreviewNewFrame);
    connect(c_.SB_camset_save, &QToolButton::clicked, this, &CameraPage::SB_camset_saveClick);
    connect(c_.SB_camset_cancel, &QToolButton::clicked, this, &CameraPage::SB_camset_cancelClick);
    connect(c_.SB_cam_help, &QToolButton::clicked, this, &CameraPage::SB_cam_helpClick);
    connect(c_.SB_camset_alarm, &QToolButton::clicked, this, [this] {
        if (openAlarmSettings) openAlarmSettings();
    });
    connect(c_.SB_net_add, &QToolButton::clicked, this, &CameraPage::SB_net_addClick);
    connect(c_.SB_net_edit, &QToolButton::clicked, this, &CameraPage::SB_net_editClick);
    connect(c_.SB_net_remove, &QToolButton::clicked, this, &CameraPage::SB_net_removeClick);
    connect(&preview.display(), &DisplayFeed::displayFrameReady, this, &CameraPage::PreviewNewFrame);
    connect(&cameras_.devices(), &DeviceCatalogue::changed, this, &CameraPage::fillDeviceLists);
    fillDeviceLists();
    fillCameraList();
    c_.CB_camlist->setCurrentIndex(-1);
    c_.L_camset_motion_detected->setStyleSheet(QStringLiteral("color: black"));
}

CameraPage::~CameraPage() {
    poster_->detach();
    cameras_.Preview().display().setDisplaySize(QSize());
}

bool CameraPage::isConfiguring() const { return !c_.P_save->isHidden(); }

int CameraPage::selectedCamera() const { return isConfiguring() ? c_.CB_camlist->currentIndex() : -1; }

QString CameraPage::sourcesPath() const { return station_.folders().profile() + QStringLiteral("sources.lst"); }

void CameraPage::SB_camsetClick() {
    fillCameraList();
    showMotionRecording();
    if (!isConfiguring()) c_.CB_camlist->setCurrentIndex(-1);
}

void CameraPage::showMotionRecording() {
    const SystemSettings &s = station_.settings();
    const InterfaceTexts &t = station_.texts();
    c_.L_camset_motion_rec->setText(
        s.get(keys::MotionRecord)
            ? t.msg(QStringLiteral("cam_motion_rec_on")).replace(QLatin1String("%1"), QString::number(s.get(keys::MotionRecordSeconds)))
            : t.msg(QStringLiteral("cam_motion_rec_off")));
}

void CameraPage::fillCameraList() {
    const int keep = c_.CB_camlist->currentIndex();
    c_.CB_camlist->clear();
    for (int n = 0; n < CameraSlots::kCount; ++n) c_.CB_camlist->addItem(cameraName(cameras_.slot(n), station_.texts()));
    c_.CB_camlist->setCurrentIndex(keep);
}

void CameraPage::CB_camlistDropDown() { fillCameraList(); }

void CameraPage::fillDeviceLists() {
    // Positions stay the ones selected; a list read again after a change keeps the device
    // selected by its stable name.
    const DeviceCatalogue &d = cameras_.devices();
    const QString chosen = [&] {
        const CaptureDevice *dev = d.videoDevice(c_.LCB_VideoDevice->currentIndex());
        return dev ? dev->stableName : QString();
    }();
    const int audio = c_.LCB_AudioDevice->currentIndex();
    c_.LCB_VideoDevice->clear();
    for (int i = 0; i < d.GetVideoDeviceCount(); ++i) c_.LCB_VideoDevice->addItem(d.GetVideoDeviceName(i));
    c_.LCB_VideoDevice->setCurrentIndex(indexOfStableName(d.devices().video, chosen));
    c_.LCB_AudioDevice->clear();
    for (int i = 0; i < d.GetAudioDeviceCount(); ++i) c_.LCB_AudioDevice->addItem(d.GetAudioDeviceName(i));
    c_.LCB_AudioDevice->setCurrentIndex(audio < c_.LCB_AudioDevice->count() ? audio : -1);
    const QString vcodec = c_.LCB_vcodec->currentText(), acodec = c_.LCB_acodec->currentText();
    c_.LCB_vcodec->clear();
    c_.LCB_vcodec->addItems(videoCodecNames());
    c_.LCB_vcodec->setCurrentIndex(c_.LCB_vcodec->findText(vcodec.isEmpty() ? kDefaultCodec : vcodec));
    c_.LCB_acodec->clear();
    c_.LCB_acodec->addItems(audioCodecNames());
    c_.LCB_acodec->setCurrentIndex(c_.LCB_acodec->findText(acodec));
}

void CameraPage::E_CamDescpChange() {
    if (c_.CB_camlist->currentIndex() >= 0 && isConfiguring()) return;
    infoBox(station_.texts().msg(QStringLiteral("msg_sel_cam")));
    c_.CB_camlist->setFocus();
}

void CameraPage::CB_camlistChange(int n) {
    if (n < 0 || n >= CameraSlots::kCount || isConfiguring()) return;
    const InterfaceTexts &t = station_.texts();
    CameraSlot &slot = cameras_.slot(n);
    if (slot.recording()) {
        warningBox(t.msg(QStringLiteral("msg_cam_recording")));
        c_.CB_camlist->setCurrentIndex(-1);
        return;
    }
    if (slot.V.Connected() &&
        !askYesNo(t.msg(QStringLiteral("msg_cam_off1")) + QString::number(n) + t.msg(QStringLiteral("msg_cam_off2")))) {
        c_.CB_camlist->setCurrentIndex(-1);
        return;
    }
    c_.P_camlist->hide();
    c_.L_camset_selected_title->setText(c_.CB_camlist->itemText(n));
    c_.P_save->show();
    cameras_.releaseForSetup(n);
    cameras_.Preview().display().setDisplaySize(MaskAreas::kImageSize, 25);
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
    filling_ = true;
    try {
        namespace k = profileKeys;
        const CameraProfile &p = profile_;
        c_.E_CamDescp->setText(p.get(k::Title));
        const int vcodec = c_.LCB_vcodec->findText(p.get(k::VideoCodec));
        c_.LCB_vcodec->setCurrentIndex(vcodec >= 0 ? vcodec : c_.LCB_vcodec->findText(kDefaultCodec));
        c_.LCB_acodec->setCurrentIndex(c_.LCB_acodec->findText(p.get(k::AudioCodec)));
        const int device = p.required(k::VideoDevice);
        c_.LCB_VideoDevice->setCurrentIndex(device < c_.LCB_VideoDevice->count() ? device : -1);
        LCB_VideoDeviceChange();
        const bool audio = p.get(k::CaptureAudio);
        setChecked(c_.CB_camset_audio, audio);
        if (audio) {
            const int a = p.required(k::AudioDevice);
            c_.LCB_AudioDevice->setCurrentIndex(a < c_.LCB_AudioDevice->count() ? a : -1);
            LCB_AudioDeviceChange();
        }
        const int input = p.required(k::VideoInput);
        c_.LCB_VideoInput->setCurrentIndex(input < c_.LCB_VideoInput->count() ? input : -1);
        if (audio) {
            const int a = p.required(k::AudioInput);
            c_.LCB_AudioInput->setCurrentIndex(a < c_.LCB_AudioInput->count() ? a : -1);
        }
        if (p.text(k::FtpOverwrite).isEmpty() && p.text(k::FtpAppend).isEmpty()) {
            profile_.set(k::FtpOverwrite, true);
            profile_.set(k::FtpAppend, false);
        }
        if (p.text(k::Record).isEmpty()) profile_.set(k::Record, false);
        cameras_.Preview().choices.VideoInputIndex = c_.LCB_VideoInput->currentIndex();
        setChecked(c_.CB_camset_enable, p.required(k::Active));
        setChecked(c_.CB_camset_rec, p.required(k::Record));
        setChecked(c_.CB_camset_armed, p.required(k::Armed));
        setChecked(c_.CB_camset_ftp, p.required(k::Ftp));
        c_.RB_ftp_overwrite->setChecked(p.required(k::FtpOverwrite));
        c_.RB_ftp_append->setChecked(p.required(k::FtpAppend));
        setChecked(c_.CB_camset_time, p.required(k::TimeStamp));
        c_.TB_MotionS->setValue(p.required(k::MotionSensitivity));
        for (int i = 0; i < MaskAreas::kCount; ++i) {
            if (p.text(k::MaskLeft[i]).isEmpty()) continue;
            masks_->setArea(i, QRect(p.required(k::MaskLeft[i]), p.required(k::MaskTop[i]), p.required(k::MaskWidth[i]),
                                     p.required(k::MaskHeight[i])));
        }
    } catch (const std::exception &) {
        errorBox(station_.texts().msg(QStringLiteral("msg_prof_ld_err")));
    }
    filling_ = false;
}

void CameraPage::setChecked(QCheckBox *box, bool on) {
    if (box->isChecked() == on) return;
    box->setChecked(on);
    if (box == c_.CB_codec) CB_codecClick();
    else if (box == c_.CB_camset_audio) CB_camset_audioClick();
    else if (box == c_.CB_camset_enable) CB_camset_enableClick();
    else if (box == c_.CB_camset_rec) CB_camset_recClick();
    else if (box == c_.CB_camset_armed) CB_camset_armedClick();
    else if (box == c_.CB_camset_ftp || box == c_.CB_camset_time) CB_camset_ftpClick();
}

void CameraPage::connectPreview() {
    CaptureControl &preview = cameras_.Preview();
    preview.setConnected(true);
    const int w = profile_.get(profileKeys::VideoWidth, 0), h = profile_.get(profileKeys::VideoHeight, 0);
    if (w <= 0 || h <= 0 || !preview.SetVideoFormat(w, h)) preview.SetVideoFormat(kFallbackSize.width(), kFallbackSize.height());
    preview.display().setPreviewScale(true);
    preview.display().setPreview(true);
}

void CameraPage::LCB_VideoDeviceChange() {
    const int chosen = c_.LCB_VideoDevice->currentIndex();
    const InterfaceTexts &t = station_.texts();
    for (int k = 0; k < CameraSlots::kCount && chosen >= 0; ++k) {
        const CaptureControl &V = cameras_.slot(k).V;
        if (!V.Connected() || V.choices.VideoDeviceIndex != chosen) continue;
        if (askYesNo(t.msg(QStringLiteral("msg_cam_used")) + QString::number(k) + QStringLiteral(". ") +
                     t.msg(QStringLiteral("msg_cam_continue")))) {
            c_.LCB_VideoDevice->setCurrentIndex(-1);
            return;
        }
    }
    CaptureControl &preview = cameras_.Preview();
    preview.setConnected(false);
    c_.LCB_VideoInput->clear();
    if (chosen < 0) return;
    preview.choices.VideoDeviceIndex = chosen;
    connectPreview();
    const DeviceCatalogue &d = cameras_.devices();
    for (int i = 0; i < d.GetVideoInputCount(chosen); ++i) c_.LCB_VideoInput->addItem(d.GetVideoInputName(chosen, i));
    c_.LCB_VideoInput->setCurrentIndex(c_.LCB_VideoInput->count() ? 0 : -1);
    preview.choices.VideoInputIndex = 0;
}

void CameraPage::LCB_VideoInputChange() { cameras_.Preview().choices.VideoInputIndex = c_.LCB_VideoInput->currentIndex(); }

void CameraPage::LCB_AudioDeviceChange() {
    CaptureControl &preview = cameras_.Preview();
    preview.setConnected(false);
    c_.LCB_AudioInput->clear();
    const int chosen = c_.LCB_AudioDevice->currentIndex();
    if (chosen < 0) return;
    preview.choices.AudioDeviceIndex = chosen;
    preview.choices.CaptureAudio = true;
    connectPreview();
    preview.display().setPreviewAudio(true);
    const DeviceCatalogue &d = cameras_.devices();
    for (int i = 0; i < d.GetAudioInputCount(chosen); ++i) c_.LCB_AudioInput->addItem(d.GetAudioInputName(chosen, i));
    c_.LCB_AudioInput->setCurrentIndex(c_.LCB_AudioInput->count() ? 0 : -1);
    preview.choices.AudioInputIndex = 0;
}

void CameraPage::LCB_AudioInputChange() { cameras_.Preview().choices.AudioInputIndex = c_.LCB_AudioInput->currentIndex(); }

void CameraPage::SB_VideoFormatClick() {
    CaptureControl &preview = cameras_.Preview();
    if (!preview.Connected()) return;
    const int chosen = c_.LCB_VideoDevice->currentIndex();
    const CaptureDevice *device = cameras_.devices().videoDevice(chosen);
    if (!device) return;
    if (device->kind != SourceKind::V4l2) {
        showFormatDialog(cameras_.devices().supportedVideoFormats(chosen), urlKindRow(urlKindOf(*device)).sizeRule == SizeRule::OwnSize);
        return;
    }
    // The driver is asked on a pool thread; the dialog opens when it has answered.
    const QString node = device->url;
    runOnPool([node, poster = poster_, this] {
        QList<VideoFormat> formats = listV4l2Formats(node);
        poster->post([this, formats] {
            if (isConfiguring() && cameras_.Preview().Connected()) showFormatDialog(formats.isEmpty() ? commonSizes() : formats, false);
        });
    });
}

void CameraPage::showFormatDialog(const QList<VideoFormat> &offered, bool fixed) {
    CaptureControl &preview = cameras_.Preview();
    VideoFormatDialog dialog(station_.texts(), offered, preview.GetVideoFormat(), fixed, c_.Tab_camset);
    if (!runDialog(dialog) || fixed) return;
    const QSize size = dialog.chosenSize();
    if (!preview.SetVideoFormat(size.width(), size.height())) preview.SetVideoFormat(kFallbackSize.width(), kFallbackSize.height());
    profile_.set(profileKeys::VideoWidth, size.width());
    profile_.set(profileKeys::VideoHeight, size.height());
    // The size in use once the device has reopened at it (a device may take a neighbour).
    QTimer::singleShot(1000, this, [this] {
        const QSize inUse = cameras_.Preview().GetVideoFormat();
        if (!isConfiguring() || !cameras_.Preview().Connected()) return;
        profile_.set(profileKeys::VideoWidth, inUse.width());
        profile_.set(profileKeys::VideoHeight, inUse.height());
    });
}

void CameraPage::SB_VideoSourceClick() {
    CaptureControl &preview = cameras_.Preview();
    if (!preview.Connected()) return;
    const CaptureDevice *device = cameras_.devices().videoDevice(c_.LCB_VideoDevice->currentIndex());
    if (!device) return;
    const InterfaceTexts &t = station_.texts();
    if (device->kind != SourceKind::V4l2) {
        const SourceProblem problem = preview.sourceProblem();
        const QString state = problem == SourceProblem::None ? t.msg(QStringLiteral("dlg_connected"))
                                                             : t.msg(SourceMessages::problemKey(problem));
        VideoSourceDialog dialog(t, splitUrlCredentials(device->url).address, state, c_.Tab_camset);
        runDialog(dialog);
        return;
    }
    const QString node = device->url;
    auto open = cameras_.openControlPort;
    VideoSourceDialog dialog(t, [open, node] { return open(node); }, c_.Tab_camset);
    const bool ok = runDialog(dialog);
    if (!ok) dialog.reject();  // the device back as it was
    dialog.finishWrites();
    if (!ok) return;
    QMap<quint32, int> values = storedControls(profile_.values());
    const QMap<quint32, int> changed = dialog.changedValues();
    for (auto it = changed.begin(); it != changed.end(); ++it) values.insert(it.key(), it.value());
    storeControls(profile_.values(), values);
}

void CameraPage::SB_AudioFormatClick() {
    if (!cameras_.Preview().Connected()) return;
    AudioSourceDialog dialog(station_.texts(), c_.LCB_AudioDevice->currentText(), AudioSource::kSampleRate, c_.Tab_camset);
    runDialog(dialog);
}

void CameraPage::SB_vcodecClick() {
    cameras_.Preview().choices.VideoCodecIndex = c_.LCB_vcodec->currentIndex();
    CompressorDialog dialog(station_.texts(), c_.LCB_vcodec->currentText(), profile_.get(profileKeys::VideoQuality, 75),
                            profile_.get(profileKeys::PreSeconds, 3), c_.Tab_camset);
    if (!runDialog(dialog)) return;
    profile_.set(profileKeys::VideoQuality, dialog.quality()->value());
    profile_.set(profileKeys::PreSeconds, dialog.preSeconds()->value());
}

void CameraPage::SB_acodecClick() {
    // The sound codecs (PCM, MP3) have no settings of their own.
    cameras_.Preview().choices.AudioCodecIndex = c_.LCB_acodec->currentIndex();
    infoBox(station_.texts().msg(QStringLiteral("dlg_no_codec_options")));
}

void CameraPage::CB_codecClick() {
    const bool on = c_.CB_codec->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(c_.L_vcodec), static_cast<QWidget *>(c_.L_acodec),
                       static_cast<QWidget *>(c_.LCB_vcodec), static_cast<QWidget *>(c_.LCB_acodec),
                       static_cast<QWidget *>(c_.SB_vcodec), static_cast<QWidget *>(c_.SB_acodec)})
        w->setVisible(on);
}

void CameraPage::CB_camset_audioClick() {
    const bool on = c_.CB_camset_audio->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(c_.LCB_AudioDevice), static_cast<QWidget *>(c_.LCB_AudioInput),
                       static_cast<QWidget *>(c_.LCB_acodec), static_cast<QWidget *>(c_.SB_AudioFormat),
                       static_cast<QWidget *>(c_.SB_AudioSource), static_cast<QWidget *>(c_.SB_acodec)})
        w->setEnabled(on);
}

void CameraPage::CB_camset_enableClick() {
    if (c_.CB_camset_enable->isChecked()) return;
    setChecked(c_.CB_camset_armed, false);
    setChecked(c_.CB_camset_ftp, false);
}

void CameraPage::CB_camset_recClick() {
    if (c_.CB_camset_rec->isChecked()) setChecked(c_.CB_camset_enable, true);
}

void CameraPage::CB_camset_armedClick() {
    if (c_.CB_camset_armed->isChecked()) setChecked(c_.CB_camset_enable, true);
}

void CameraPage::CB_camset_ftpClick() {
    const bool on = c_.CB_camset_ftp->isChecked();
    c_.RB_ftp_overwrite->setEnabled(on);
    c_.RB_ftp_append->setEnabled(on);
    if (!on) return;
    setChecked(c_.CB_camset_enable, true);
    // The questions belong to the operator's click; a profile being loaded asks nothing.
    if (filling_ || !station_.settings().get(keys::FtpServer).isEmpty()) return;
    const InterfaceTexts &t = station_.texts();
    if (!askYesNo(t.msg(QStringLiteral("msg_ftp_config")))) return;
    if (askYesNo(t.msg(QStringLiteral("msg_save_camset")))) SB_camset_saveClick();
    else SB_camset_cancelClick();
    openFtpSettings();
}

void CameraPage::PreviewNewFrame() {
    CaptureControl &preview = cameras_.Preview();
    if (!preview.Connected()) return;
    const QImage picture = preview.display().displayFrame();
    if (!picture.isNull()) c_.ImgPreview->setPicture(picture);
    const int level = preview.DetectMotion();
    c_.TB_MotionS->setLevel(level);
    const bool motion = level >= c_.TB_MotionS->value();
    c_.L_camset_motion_detected->setStyleSheet(motion ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    c_.L_camset_motion_detected->setProperty("motion", motion);
}

void CameraPage::SB_camset_saveClick() {
    CaptureControl &preview = cameras_.Preview();
    preview.setConnected(false);
    c_.ImgPreview->update();
    const int n = selectedCamera();
    const int device = c_.LCB_VideoDevice->currentIndex();
    if (n < 0 || device < 0) {
        beep();
        return;
    }
    namespace k = profileKeys;
    CameraProfile &p = profile_;
    const QString title = c_.E_CamDescp->text().trimmed().isEmpty() ? c_.CB_camlist->itemText(n) : c_.E_CamDescp->text();
    p.set(k::Title, title);
    p.set(k::VideoDevice, device);
    p.set(k::VideoInput, c_.LCB_VideoInput->currentIndex());
    p.set(k::AudioDevice, c_.LCB_AudioDevice->currentIndex());
    p.set(k::AudioInput, c_.LCB_AudioInput->currentIndex());
    p.set(k::CaptureAudio, c_.CB_camset_audio->isChecked());
    p.set(k::Active, c_.CB_camset_enable->isChecked());
    p.set(k::Record, c_.CB_camset_rec->isChecked());
    p.set(k::Armed, c_.CB_camset_armed->isChecked());
    p.set(k::Ftp, c_.CB_camset_ftp->isChecked());
    p.set(k::MotionSensitivity, c_.TB_MotionS->value());
    p.set(k::TimeStamp, c_.CB_camset_time->isChecked());
    p.set(k::FtpOverwrite, c_.RB_ftp_overwrite->isChecked());
    p.set(k::FtpAppend, c_.RB_ftp_append->isChecked());
    p.set(k::VideoCodec, c_.LCB_vcodec->currentText());
    p.set(k::AudioCodec, c_.LCB_acodec->currentText());
    for (int i = 0; i < MaskAreas::kCount; ++i) {
        const QRect r = masks_->area(i);
        p.set(k::MaskLeft[i], r.x());
        p.set(k::MaskTop[i], r.y());
        p.set(k::MaskWidth[i], r.width());
        p.set(k::MaskHeight[i], r.height());
        masks_->setArea(i, QRect());
    }
    if (const CaptureDevice *d = cameras_.devices().videoDevice(device)) p.set(k::VideoDeviceName, d->stableName);

    const QString path = cameras_.profilePath(n);
    QString error;
    if (!cameras_.storeProfile(n, p, &error)) {
        errorBox(error);
        return;
    }
    if (cameras_.ApplyProfile(n, path)) cameras_.PrepareCam(n);
    else errorBox(cameras_.cameraInitError());
    leaveConfiguring();
}

void CameraPage::SB_camset_cancelClick() {
    cameras_.Preview().setConnected(false);
    const int n = selectedCamera();
    if (n >= 0 && cameras_.ApplyProfile(n, cameras_.profilePath(n))) cameras_.PrepareCam(n);
    leaveConfiguring();
}

void CameraPage::leaveConfiguring() {
    CaptureControl &preview = cameras_.Preview();
    preview.display().setDisplaySize(QSize());
    c_.CB_camlist->setCurrentIndex(-1);
    c_.P_save->hide();
    c_.P_camlist->show();
    // Free rectangles and a preview without masks, ready for the next camera.
    masks_->clearAll();
    masks_->applyToPreview();
    c_.TB_MotionS->setLevel(0);
    c_.ImgPreview->setPicture(QImage());
    fillCameraList();
    c_.CB_camlist->setCurrentIndex(-1);
}

void CameraPage::SB_cam_helpClick() {
    if (openHelp) openHelp(QStringLiteral("CameraSetup"));
}

int CameraPage::sourcesListIndex(int videoIndex) const {
    const CaptureDevice *d = cameras_.devices().videoDevice(videoIndex);
    if (!d) return -1;
    SourcesFile file(sourcesPath());
    if (!file.load()) return -1;
    // A sources.lst camera is known by its name there; a V4L2 node by a path, never its name.
    if (d->stableName != d->name) return -1;
    return file.indexOfName(d->stableName);
}

bool CameraPage::storeSources(const std::function<bool(SourcesFile &)> &edit, const QString &logKey, const QString &name) {
    const InterfaceTexts &t = station_.texts();
    SourcesFile file(sourcesPath());
    if (!file.load() || !edit(file)) {
        errorBox(t.msg(QStringLiteral("msg_source_invalid")));
        return false;
    }
    QString error;
    if (!file.save(&error)) {
        errorBox(t.msg(QStringLiteral("msg_sources_save_err")) + error);
        station_.log().Log(t.msg(QStringLiteral("msg_sources_save_err")) + error, grade::Error);
        return false;
    }
    // The name only: the address may hold a password.
    station_.log().Log(t.msg(logKey) + name, grade::Notice);
    cameras_.devices().refresh();
    return true;
}

void CameraPage::SB_net_addClick() {
    NetworkCameraForm form(station_.texts(), SourceEntry{}, c_.Tab_camset);
    // The new camera goes into the slot being set up, else the first free one.
    QStringList names;
    for (int n = 0; n < CameraSlots::kCount; ++n) names << cameraName(cameras_.slot(n), station_.texts());
    const int opened = selectedCamera();
    form.offerSlots(names, opened >= 0 ? opened : cameras_.firstFreeSlot());
    if (!runDialog(form)) return;
    const SourceEntry e = form.entry();
    const int n = form.chosenSlot();
    // The device list follows sources.lst a moment after it is saved; the slot takes the
    // new source once the list has it.
    const QMetaObject::Connection placing =
        n < 0 ? QMetaObject::Connection()
              : connect(&cameras_.devices(), &DeviceCatalogue::changed, this, [this, n, name = e.name] { placeNewSource(n, name); },
                        Qt::SingleShotConnection);
    if (!storeSources([&e](SourcesFile &f) { return f.append(e); }, QStringLiteral("log_source_added"), e.name))
        disconnect(placing);
}

void CameraPage::placeNewSource(int n, const QString &name) {
    const int device = indexOfStableName(cameras_.devices().devices().video, name);
    if (device < 0) return;  // the list lost it again: the operator can still place it by hand
    if (isConfiguring()) {
        cameras_.Preview().setConnected(false);
        leaveConfiguring();
    }
    if (!cameras_.placeSource(n, device, name)) errorBox(cameras_.cameraInitError());
    fillCameraList();
}

void CameraPage::SB_net_editClick() {
    const int index = sourcesListIndex(c_.LCB_VideoDevice->currentIndex());
    if (index < 0) {
        infoBox(station_.texts().msg(QStringLiteral("msg_source_not_network")));
        return;
    }
    SourcesFile file(sourcesPath());
    file.load();
    const SourceEntry old = file.entries().value(index);
    NetworkCameraForm form(station_.texts(), old, c_.Tab_camset);
    // Profiles name their source: a camera keeps its name, and so its profiles.
    form.E_net_name->setReadOnly(true);
    if (!runDialog(form)) return;
    const SourceEntry e = form.entry();
    if (storeSources([&e, index](SourcesFile &f) { return f.replace(index, e); }, QStringLiteral("log_source_changed"),
                     e.name) &&
        c_.LCB_VideoDevice->currentIndex() >= 0 && cameras_.Preview().Connected())
        QTimer::singleShot(0, this, [this] {
            // The preview reopens on the new address once the list has it.
            connect(&cameras_.devices(), &DeviceCatalogue::changed, this, [this] { LCB_VideoDeviceChange(); },
                    Qt::SingleShotConnection);
        });
}

void CameraPage::SB_net_removeClick() {
    const int chosen = c_.LCB_VideoDevice->currentIndex();
    const int index = sourcesListIndex(chosen);
    const InterfaceTexts &t = station_.texts();
    if (index < 0) {
        infoBox(t.msg(QStringLiteral("msg_source_not_network")));
        return;
    }
    const QList<int> users = cameras_.profilesHeldBySource(chosen);
    if (!users.isEmpty()) {
        QStringList names;
        for (int n : users) names << cameraName(cameras_.slot(n), station_.texts());
        errorBox(t.msg(QStringLiteral("msg_source_in_use")) + names.join(QStringLiteral(", ")));
        return;
    }
    const QString name = c_.LCB_VideoDevice->currentText();
    cameras_.Preview().setConnected(false);
    c_.LCB_VideoDevice->setCurrentIndex(-1);
    c_.LCB_VideoInput->clear();
    storeSources([index](SourcesFile &f) { return f.remove(index); }, QStringLiteral("log_source_removed"), name);
}

}  // namespace vc
