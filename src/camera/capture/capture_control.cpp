#include "camera/capture/capture_control.h"

#include <QSaveFile>
#include <mutex>

#include "camera/capture/camera_shared.h"
#include "camera/capture/capture_worker.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_list.h"
#include "camera/capture/synthetic_source.h"
#include "camera/capture/thread_names.h"
#include "camera/capture/video_encoder.h"
#include "camera/stream/live_stream_server.h"

namespace vc {

namespace {

QColor fromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

}  // namespace

CaptureControl::CaptureControl(const QString &name, const QString &profileFolder, QObject *parent)
    : QObject(parent),
      profileFolder_(profileFolder),
      shared_(std::make_shared<CameraShared>()),
      frameScaler_(std::make_unique<CachedScaler>()),
      stillJpeg_(std::make_unique<JpegEncoder>()) {
    setObjectName(name);
    // FFmpeg's own messages (a refused connection per retry, encoder banners) would flood
    // stderr with sixteen cameras; failures reach the station through OnCaptureEnd and
    // the signal-lost state instead.
    static std::once_flag quietFfmpeg;
    std::call_once(quietFfmpeg, [] { av_log_set_level(AV_LOG_FATAL); });
    shared_->target = this;
    devices_ = loadDeviceList(profileFolder);
}

CaptureControl::~CaptureControl() {
    {
        std::lock_guard lock(shared_->sinkLock);
        shared_->target = nullptr;
    }
    if (server_) server_->stop();
    {
        std::lock_guard lock(shared_->serverLock);
        shared_->server.reset();
    }
    server_.reset();
    // Workers close their files complete before their threads end.
    if (worker_) worker_->requestStop();
    for (auto &w : retired_) w->requestStop();
    worker_.reset();
    retired_.clear();
}

CaptureDeviceList CaptureControl::loadDeviceList(const QString &profileFolder) {
    return listCaptureDevices(profileFolder);
}

void CaptureControl::refreshDeviceList() { devices_ = loadDeviceList(profileFolder_); }

QStringList CaptureControl::videoCodecNames() {
    QStringList names;
    for (const auto &c : videoCodecChoices()) names << c.name;
    return names;
}

QStringList CaptureControl::audioCodecNames() {
    QStringList names;
    for (const auto &c : audioCodecChoices()) names << c.name;
    return names;
}

int CaptureControl::GetVideoDeviceCount() const { return int(devices_.video.size()); }
QString CaptureControl::GetVideoDeviceName(int i) const { return devices_.video.value(i).name; }
int CaptureControl::GetAudioDeviceCount() const { return int(devices_.audio.size()); }
QString CaptureControl::GetAudioDeviceName(int i) const { return devices_.audio.value(i).name; }
int CaptureControl::GetVideoInputCount() const {
    const CaptureDevice *d = chosenVideoDevice();
    return d ? int(d->inputs.size()) : 0;
}
QString CaptureControl::GetVideoInputName(int i) const {
    const CaptureDevice *d = chosenVideoDevice();
    return d ? d->inputs.value(i) : QString();
}
int CaptureControl::GetAudioInputCount() const {
    const CaptureDevice *d = chosenAudioDevice();
    return d ? int(d->inputs.size()) : 0;
}
QString CaptureControl::GetAudioInputName(int i) const {
    const CaptureDevice *d = chosenAudioDevice();
    return d ? d->inputs.value(i) : QString();
}
int CaptureControl::GetVideoCodecCount() const { return int(videoCodecChoices().size()); }
QString CaptureControl::GetVideoCodecName(int i) const { return videoCodecNames().value(i); }
int CaptureControl::GetAudioCodecCount() const { return int(audioCodecChoices().size()); }
QString CaptureControl::GetAudioCodecName(int i) const { return audioCodecNames().value(i); }

const CaptureDevice *CaptureControl::chosenVideoDevice() const {
    return videoDeviceIndex_ >= 0 && videoDeviceIndex_ < devices_.video.size() ? &devices_.video[videoDeviceIndex_]
                                                                               : nullptr;
}

const CaptureDevice *CaptureControl::chosenAudioDevice() const {
    return audioDeviceIndex_ >= 0 && audioDeviceIndex_ < devices_.audio.size() ? &devices_.audio[audioDeviceIndex_]
                                                                               : nullptr;
}

void CaptureControl::setEncoderQuality(int quality) { encoderQuality_ = std::clamp(quality, 1, 100); }
void CaptureControl::setPreSeconds(int seconds) { preSeconds_ = std::clamp(seconds, 0, 60); }

bool CaptureControl::isSignalLost() const { return worker_ && shared_->signalLost.load(); }

void CaptureControl::reapWorkers() {
    std::erase_if(retired_, [](const std::shared_ptr<CaptureWorker> &w) { return w->finished(); });
}

void CaptureControl::setConnected(bool on) {
    reapWorkers();
    if (on == Connected()) return;
    if (!on) {
        // The worker closes its file and ends on its own thread; nothing here waits.
        if (capturing_) {
            CaptureCommand stop(CaptureCommand::Kind::Stop);
            worker_->push(stop);
        }
        capturing_ = running_ = false;
        worker_->requestStop();
        retired_.push_back(std::move(worker_));
        worker_.reset();
        ++workerSerial_;
        shared_->motionLevel.store(0);
        shared_->signalLost.store(false);
        return;
    }
    const CaptureDevice *video = chosenVideoDevice();
    if (!video) return;
    CaptureWorker::Config config;
    config.threadName = captureThreadName(objectName(), "capture");
    config.video = *video;
    config.videoInput = std::max(0, videoInputIndex_);
    config.size = requestedSize_;
    if (captureAudio_ && chosenAudioDevice()) config.audio = *chosenAudioDevice();
    config.audioThreadName = captureThreadName(objectName(), "audio");

    const int serial = ++workerSerial_;
    WorkerEvents events;
    std::shared_ptr<CameraShared> shared = shared_;
    events.captureEnded = [this, shared, serial](int id, CaptureEndReason reason, const QString &message) {
        shared->post([this, serial, id, reason, message] {
            if (serial != workerSerial_ || id != captureId_ || !capturing_) return;
            capturing_ = running_ = false;
            lastEndReason_ = reason;
            lastError_ = message;
            emit OnCaptureEnd(reason, message);
        });
    };
    events.signal = [this, shared, serial](bool lost) {
        shared->post([this, serial, lost] {
            if (serial != workerSerial_) return;
            if (lost) emit signalLost();
            else emit signalRestored();
        });
    };
    events.fileClosed = [this, shared](const QString &file) {
        shared->post([this, file] { emit fileCompleted(file); });
    };
    events.newFrame = [this, shared] {
        shared->post([this] {
            shared_->newFramePending.store(false);
            emit OnNewFrame();
        });
    };
    events.displayFrame = [this, shared] {
        shared->post([this] {
            shared_->displayPending.store(false);
            emit displayFrameReady();
        });
    };
    shared_->width.store(0);
    shared_->height.store(0);
    shared_->motionLevel.store(0);
    shared_->signalLost.store(false);
    shared_->framesDecoded.store(0);
    shared_->framesDropped.store(0);
    shared_->framesWritten.store(0);
    shared_->framesCopied.store(0);
    {
        std::lock_guard lock(shared_->frameLock);
        av_frame_unref(shared_->latest);
        av_packet_unref(shared_->latestJpeg);
    }
    worker_ = std::make_shared<CaptureWorker>(config, shared_, std::move(events));
    for (int i = 0; i < int(overlays_.size()); ++i)
        if (!overlays_[i].text.isEmpty()) {
            CaptureCommand c(CaptureCommand::Kind::SetOverlay);
            c.index = i;
            c.overlay = overlays_[i];
            worker_->push(c);
        }
    for (int i = 0; i < int(masks_.size()); ++i) {
        CaptureCommand c(CaptureCommand::Kind::SetMask);
        c.index = i;
        c.mask = MaskRect{masks_[i].left(), masks_[i].top(), masks_[i].width(), masks_[i].height()};
        worker_->push(c);
    }
    // A predecessor still writing its file must finish first.
    std::shared_ptr<CaptureWorker> predecessor = retired_.empty() ? nullptr : retired_.back();
    worker_->start(predecessor);
}

void CaptureControl::setPreview(bool on) {
    preview_ = on;
    shared_->previewOn.store(on);
}

bool CaptureControl::SetVideoFormat(int width, int height) {
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return false;
    const QSize size(width, height);
    // Network streams and files keep their own size; the call is accepted and changes nothing.
    const CaptureDevice *video = chosenVideoDevice();
    const bool fixed = video && video->kind == SourceKind::Url;
    if (size == requestedSize_ || fixed) {
        requestedSize_ = size;
        return true;
    }
    requestedSize_ = size;
    if (worker_) {
        CaptureCommand c(CaptureCommand::Kind::Reformat);
        c.size = size;
        worker_->push(c);
        shared_->width.store(0);
        shared_->height.store(0);
    }
    return true;
}

QSize CaptureControl::GetVideoFormat() const {
    const int w = shared_->width.load(), h = shared_->height.load();
    if (Connected() && w > 0 && h > 0) return QSize(w, h);
    const CaptureDevice *video = chosenVideoDevice();
    if (video && video->kind == SourceKind::Synthetic && video->url.contains(QLatin1String("size=")))
        return SyntheticOptions::parse(video->url).size;
    return requestedSize_;
}

void CaptureControl::GetVideoFormat(int &width, int &height) const {
    const QSize s = GetVideoFormat();
    width = s.width();
    height = s.height();
}

QList<VideoFormat> CaptureControl::supportedVideoFormats() const {
    const CaptureDevice *video = chosenVideoDevice();
    if (!video) return {};
    if (video->kind == SourceKind::Synthetic) return SyntheticSource(video->url, requestedSize_).formats();
    return {VideoFormat{GetVideoFormat(), 0, QString()}};
}

QString CaptureControl::CapFilename() const { return capFilename_; }

void CaptureControl::setCapFilename(const QString &path) {
    capFilename_ = path;
    // While paused the earlier file is finished at once: nothing more goes into it.
    if (capturing_ && !running_ && path != workerFile_) {
        workerFile_ = path;
        ++fileGeneration_;
        CaptureCommand c(CaptureCommand::Kind::SetFile);
        c.file = path;
        c.generation = fileGeneration_;
        worker_->push(c);
    }
}

bool CaptureControl::StartCapture() {
    if (!Connected() || capFilename_.isEmpty()) return false;
    const auto &videoCodecs = videoCodecChoices();
    if (videoCodecIndex_ < 0 || videoCodecIndex_ >= int(videoCodecs.size())) return false;
    if (capturing_) StopCapture();
    CaptureCommand c(CaptureCommand::Kind::Start);
    c.setup.video = videoCodecs[size_t(videoCodecIndex_)];
    const auto &audioCodecs = audioCodecChoices();
    if (captureAudio_ && chosenAudioDevice() && audioCodecIndex_ >= 0 && audioCodecIndex_ < int(audioCodecs.size()))
        c.setup.audio = audioCodecs[size_t(audioCodecIndex_)];
    c.setup.quality = encoderQuality_;
    c.setup.preSeconds = preSeconds_;
    c.file = capFilename_;
    c.running = true;
    c.captureId = ++captureId_;
    c.generation = ++fileGeneration_;
    worker_->push(c);
    workerFile_ = capFilename_;
    capturing_ = running_ = true;
    lastEndReason_ = CaptureEndReason::None;
    lastError_.clear();
    return true;
}

void CaptureControl::PauseCapture() {
    if (!capturing_ || !running_) return;
    running_ = false;
    worker_->push(CaptureCommand(CaptureCommand::Kind::Pause));
    if (capFilename_ != workerFile_) setCapFilename(capFilename_);  // finish the earlier file now
}

void CaptureControl::ResumeCapture() {
    if (!capturing_) return;
    if (running_) {
        if (capFilename_ == workerFile_) return;
        // A running capture told of a new file moves on to it at once: the earlier file is
        // closed complete and the next picture starts the new one.
        worker_->push(CaptureCommand(CaptureCommand::Kind::Pause));
        running_ = false;
    }
    CaptureCommand c(CaptureCommand::Kind::Resume);
    if (capFilename_ != workerFile_) {
        workerFile_ = capFilename_;
        ++fileGeneration_;
    }
    c.file = capFilename_;
    c.generation = fileGeneration_;
    worker_->push(c);
    running_ = true;
}

void CaptureControl::StopCapture() {
    if (!capturing_) return;
    worker_->push(CaptureCommand(CaptureCommand::Kind::Stop));
    capturing_ = running_ = false;
}

qint64 CaptureControl::GetCapFileSize() const {
    const uint64_t v = shared_->fileSize.load();
    if (int(v >> 48) != (fileGeneration_ & 0xFFFF)) return 0;
    return qint64(v & ((uint64_t(1) << 48) - 1));
}

CaptureStats CaptureControl::GetStats() const {
    CaptureStats s;
    s.framesDecoded = shared_->framesDecoded.load();
    s.framesDropped = shared_->framesDropped.load();
    s.framesWritten = shared_->framesWritten.load();
    s.framesCopied = shared_->framesCopied.load();
    return s;
}

void CaptureControl::SetTextOverlay(int index, const QString &text, int x, int y, const QString &fontName,
                                    int fontSize, quint32 textColor, quint32 backColor) {
    if (index < 0 || index >= int(overlays_.size())) return;
    TextOverlay o{text, x, y, fontName, fontSize, fromBgr(textColor), fromBgr(backColor)};
    overlays_[size_t(index)] = o;
    if (worker_) {
        CaptureCommand c(CaptureCommand::Kind::SetOverlay);
        c.index = index;
        c.overlay = o;
        worker_->push(c);
    }
}

int CaptureControl::DetectMotion() const { return Connected() ? shared_->motionLevel.load() : 0; }

void CaptureControl::SetMotionMask(int index, int left, int top, int width, int height) {
    if (index < 0 || index >= int(masks_.size())) return;
    masks_[size_t(index)] = QRect(left, top, width, height);
    if (worker_) {
        CaptureCommand c(CaptureCommand::Kind::SetMask);
        c.index = index;
        c.mask = MaskRect{left, top, width, height};
        worker_->push(c);
    }
}

bool CaptureControl::SaveFrameJPG(const QString &file, int quality) {
    QByteArray jpeg;
    FramePtr frame = makeFrame();
    {
        std::lock_guard lock(shared_->frameLock);
        if (shared_->latestJpeg->size > 0)
            jpeg = QByteArray(reinterpret_cast<const char *>(shared_->latestJpeg->data), shared_->latestJpeg->size);
        else if (shared_->latest->buf[0])
            av_frame_ref(frame.get(), shared_->latest);
    }
    if (jpeg.isEmpty()) {
        if (!frame->buf[0]) return false;
        jpeg = stillJpeg_->encode(frame.get(), quality);  // the camera's own JPEG is used when it has one
        if (jpeg.isEmpty()) return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(jpeg) != jpeg.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QImage CaptureControl::GetFrameAsHBITMAP() const {
    FramePtr frame = makeFrame();
    {
        std::lock_guard lock(shared_->frameLock);
        if (!shared_->latest->buf[0]) return {};
        av_frame_ref(frame.get(), shared_->latest);
    }
    // Always the camera's size, also when the worker decoded at half size.
    QSize size(shared_->width.load(), shared_->height.load());
    if (size.width() < frame->width || size.height() < frame->height) size = QSize(frame->width, frame->height);
    QImage image(size, QImage::Format_RGB32);
    uint8_t *data[4] = {image.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (!frameScaler_->convert(frame.get(), data, stride, size.width(), size.height(), AV_PIX_FMT_RGB32,
                               size == QSize(frame->width, frame->height) ? SWS_POINT : SWS_FAST_BILINEAR))
        return {};
    return image;
}

void CaptureControl::setDisplaySize(QSize size, int fps) {
    std::lock_guard lock(shared_->displayLock);
    shared_->displaySize = size;
    shared_->displayFps = std::clamp(fps, 1, 30);
}

QImage CaptureControl::displayFrame() const {
    std::lock_guard lock(shared_->displayLock);
    return shared_->displayImage;
}

void CaptureControl::setServerMode(bool on) {
    serverMode_ = on;
    applyServer();
}

void CaptureControl::setServerPort(int port) {
    if (port == serverPort_) return;
    serverPort_ = port;
    if (serverMode_) applyServer();
}

void CaptureControl::setServerPassword(const QString &password) {
    if (password == serverPassword_) return;
    serverPassword_ = password;
    if (serverMode_) applyServer();
}

void CaptureControl::setServerQuality(int quality) {
    serverQuality_ = std::clamp(quality, 1, 100);
    shared_->serverQuality.store(serverQuality_);
}

bool CaptureControl::isServing() const { return server_ && server_->isRunning(); }

void CaptureControl::applyServer() {
    // Any change restarts the server with the current port and password.
    if (server_) server_->stop();
    {
        std::lock_guard lock(shared_->serverLock);
        shared_->server.reset();
    }
    server_.reset();
    if (!serverMode_ || serverPort_ <= 0 || serverPort_ > 65535) return;
    // The worker may hold the last reference for a moment: deletion goes back to this thread.
    std::shared_ptr<LiveStreamServer> server(new LiveStreamServer(objectName()),
                                             [](LiveStreamServer *s) { s->deleteLater(); });
    if (!server->start(quint16(serverPort_), serverPassword_)) {
        lastError_ = QStringLiteral("port %1 cannot be opened for the live stream").arg(serverPort_);
        return;
    }
    server_ = server;
    std::lock_guard lock(shared_->serverLock);
    shared_->server = server;
}

}  // namespace vc
