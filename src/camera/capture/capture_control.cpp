/*
 * Drives one camera's capture from the main thread. It owns a worker created on connect, sends it
 * commands, and reads back what the worker publishes in the CameraShared block. Worker events come
 * back as calls posted to the main thread and carry the serial of the worker that sent them, so
 * most events from a replaced worker are dropped. On disconnect the worker moves to retired_ to
 * finish its file, and reapWorkers drops it once finished; the next worker waits for the last
 * retired one. Overlays and masks are kept here too, so each new worker receives them again.
 */
#include "camera/capture/capture_control.h"

#include <algorithm>

#include "camera/capture/camera_shared.h"
#include "camera/capture/capture_worker.h"
#include "camera/capture/codec_list.h"
#include "camera/capture/device_catalogue.h"
#include "camera/capture/ffmpeg_messages.h"
#include "camera/capture/still_writer.h"
#include "camera/capture/synthetic_source.h"
#include "camera/capture/thread_names.h"
#include "camera/capture/url_credentials.h"
#include "camera/capture/url_kinds.h"

namespace vc {

namespace {

// Colours arrive with red in the low byte. Example: 0x0000FF gives pure red and 0xFF0000 pure
// blue.
QColor fromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

}  // namespace

CaptureControl::CaptureControl(const QString &name, const DeviceCatalogue &devices, QObject *parent)
    : QObject(parent),
      devices_(devices),
      shared_(std::make_shared<CameraShared>(this)),
      display_(shared_->frames),
      frameScaler_(std::make_unique<CachedScaler>()),
      stillWriter_(std::make_unique<StillWriter>()) {
    // The name also prefixes the worker's thread names built in setConnected.
    setObjectName(name);
    // FFmpeg's own messages go to the station's log through the hook, never to stderr.
    FfmpegMessages::install();
}

CaptureControl::~CaptureControl() {
    // Detaching first means nothing a stopping worker posts reaches this object while it is
    // destroyed.
    shared_->toControl.detach();
    // Workers close their files complete before their threads end.
    if (worker_) worker_->requestStop();
    // Stop is requested of every worker before any shared pointer is dropped.
    for (auto &w : retired_) w->requestStop();
    worker_.reset();
    retired_.clear();
}

const CaptureDevice *CaptureControl::chosenVideoDevice() const {
    return devices_.videoDevice(choices.videoDeviceIndex);
}

const CaptureDevice *CaptureControl::chosenAudioDevice() const {
    return devices_.audioDevice(choices.audioDeviceIndex);
}

// Without a worker, a leftover lost flag never counts.
bool CaptureControl::isSignalLost() const { return worker_ && shared_->signalLost.load(); }

void CaptureControl::reapWorkers() {
    // Drops retired workers whose threads have finished; this runs at each connect change.
    std::erase_if(retired_, [](const std::shared_ptr<CaptureWorker> &w) { return w->finished(); });
}

void CaptureControl::setConnected(bool on) {
    reapWorkers();
    if (on == isConnected()) return;
    if (!on) {
        // The worker closes its file and ends on its own thread; nothing here waits.
        if (capturing_) {
            // A capture in progress is told to stop before the worker is asked to end, so its file
            // is closed complete.
            CaptureCommand stop(CaptureCommand::Kind::Stop);
            worker_->push(stop);
        }
        capturing_ = running_ = false;
        worker_->requestStop();
        // The worker lives on in retired_ until reapWorkers finds it finished; a connect before
        // then hands it to the new worker as predecessor.
        retired_.push_back(std::move(worker_));
        worker_.reset();
        // Bumping the serial makes events the old worker already posted fail their serial check.
        ++workerSerial_;
        shared_->motionLevel.store(0);
        shared_->signalLost.store(false);
        away_.invalidate();
        setSourceProblem(SourceProblem::None, QString());
        return;
    }
    const CaptureDevice *video = chosenVideoDevice();
    // Without a chosen video device, the control simply stays disconnected.
    if (!video) return;
    CaptureWorker::Config config;
    config.threadName = captureThreadName(objectName(), "capture");
    config.video = *video;
    // A negative input index is treated as input 0.
    config.videoInput = std::max(0, choices.videoInputIndex);
    config.size = requestedSize_;
    if (choices.captureAudio && chosenAudioDevice()) config.audio = *chosenAudioDevice();
    config.audioThreadName = captureThreadName(objectName(), "audio");
    config.subStreamUrl = choices.subStreamUrl;
    config.mainThreadName = captureThreadName(objectName(), "main");

    // Each worker gets a new serial, which the handlers compare with workerSerial_ when they run
    // on the main thread. Each handler holds the shared block by value, so toControl outlives the
    // control while the worker posts.
    const int serial = ++workerSerial_;
    WorkerEvents events;
    std::shared_ptr<CameraShared> shared = shared_;
    events.captureEnded = [this, shared, serial](int id, CaptureEndReason reason, const QString &message) {
        shared->toControl.post([this, serial, id, reason, message] {
            // An end counts only for the current worker's current capture. Example: after
            // startCapture raised captureId_ to 5, a late end of capture 4 is dropped.
            if (serial != workerSerial_ || id != captureId_ || !capturing_) return;
            capturing_ = running_ = false;
            lastEnd_ = CaptureEnd{reason, message};
            emit captureEnd(reason, message);
        });
    };
    events.signal = [this, shared, serial](bool lost) {
        shared->toControl.post([this, serial, lost] {
            if (serial != workerSerial_) return;
            if (lost) {
                // away_ keeps the time of the first loss; repeated loss events do not restart it.
                if (!away_.isValid()) away_.start();
                emit signalLost();
            } else {
                emit signalRestored();
                away_.invalidate();
            }
        });
    };
    events.sourceProblem = [this, shared, serial](SourceProblem problem, const QString &text) {
        shared->toControl.post([this, serial, problem, text] {
            if (serial == workerSerial_) setSourceProblem(problem, text);
        });
    };
    // fileClosed, fileOpened and containerOverridden carry no serial, so a retired worker's closed
    // file is still reported.
    events.fileClosed = [this, shared](const QString &file) {
        shared->toControl.post([this, file] { emit fileCompleted(file); });
    };
    events.fileOpened = [this, shared](const QString &file) {
        shared->toControl.post([this, file] {
            // The worker wrote the name asked for with its container's suffix: from now on
            // that is the name, so a later resume continues the same file.
            if (file != capFilename_ && sameRecording(file, capFilename_)) {
                // workerFile_ follows only when it named the same file, so setCapFilename and
                // resumeCapture see no change of file.
                if (workerFile_ == capFilename_) workerFile_ = file;
                capFilename_ = file;
            }
            emit fileOpened(file);
        });
    };
    events.containerOverridden = [this, shared](RecordingContainer used, const QString &codec) {
        shared->toControl.post([this, used, codec] { emit containerOverridden(used, codec); });
    };
    events.newFrame = [this, shared] {
        shared->toControl.post([this] {
            shared_->newFramePending.store(false);
            emit frameArrived();
        });
    };
    // Sizes, levels and counters restart from zero and old pictures are cleared, so nothing from
    // the previous connection reads as current.
    shared_->width.store(0);
    shared_->height.store(0);
    shared_->motionWidth.store(0);
    shared_->motionHeight.store(0);
    shared_->motionLevel.store(0);
    shared_->signalLost.store(false);
    shared_->framesDecoded.store(0);
    shared_->framesDropped.store(0);
    shared_->framesWritten.store(0);
    shared_->framesCopied.store(0);
    shared_->frames->clear();
    worker_ = std::make_shared<CaptureWorker>(config, shared_, std::move(events));
    // Overlays with empty text are not sent, but every mask is sent, so the new worker starts with
    // the stored overlays and masks.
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

void CaptureControl::setSourceProblem(SourceProblem problem, const QString &detail) {
    // Only a change of problem is emitted; the same problem with new detail text is not passed on.
    if (problem == sourceProblem_) return;
    sourceProblem_ = problem;
    sourceProblemDetail_ = withoutCredentials(detail);
    emit sourceProblemChanged(problem, sourceProblemDetail_);
}

bool CaptureControl::setVideoFormat(int width, int height) {
    // Sizes outside 16..8192 on either side are refused and leave requestedSize_ unchanged.
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return false;
    const QSize size(width, height);
    // Network streams and files keep their own size; the call is accepted and changes nothing.
    const CaptureDevice *video = chosenVideoDevice();
    const bool fixed = video && urlKindRow(urlKindOf(*video)).sizeRule == SizeRule::OwnSize;
    // For the same size or an OwnSize source, the size is stored but no Reformat is sent.
    if (size == requestedSize_ || fixed) {
        requestedSize_ = size;
        return true;
    }
    requestedSize_ = size;
    if (worker_) {
        CaptureCommand c(CaptureCommand::Kind::Reformat);
        c.size = size;
        worker_->push(c);
        // Zeroing the published size makes videoFormat fall back to requestedSize_ until the
        // worker publishes the new size.
        shared_->width.store(0);
        shared_->height.store(0);
    }
    return true;
}

QSize CaptureControl::videoFormat() const {
    const int w = shared_->width.load(), h = shared_->height.load();
    // Order of preference: the worker's published size while connected, then a "size=" in the
    // device address, then the requested size.
    if (isConnected() && w > 0 && h > 0) return QSize(w, h);
    const CaptureDevice *video = chosenVideoDevice();
    if (video && urlKindRow(urlKindOf(*video)).sizeRule == SizeRule::AddressOrRequested &&
        video->url.contains(QLatin1String("size=")))
        return SyntheticOptions::parse(video->url).size;
    return requestedSize_;
}

void CaptureControl::setCapFilename(const QString &path) {
    capFilename_ = path;
    // While paused the earlier file is finished at once: nothing more goes into it.
    if (capturing_ && !running_ && path != workerFile_) {
        workerFile_ = path;
        // The generation travels with the file so capFileSize can ignore sizes the worker still
        // reports for the earlier file.
        ++fileGeneration_;
        CaptureCommand c(CaptureCommand::Kind::SetFile);
        c.file = path;
        c.generation = fileGeneration_;
        worker_->push(c);
    }
}

bool CaptureControl::startCapture(bool paused) {
    if (!isConnected() || capFilename_.isEmpty()) return false;
    const auto &videoCodecs = videoCodecChoices();
    const int videoCodec = choices.videoCodecIndex;
    // An out-of-range codec position refuses the start without touching a capture in progress.
    if (videoCodec < 0 || videoCodec >= int(videoCodecs.size())) return false;
    if (capturing_) stopCapture();
    CaptureCommand c(CaptureCommand::Kind::Start);
    c.setup.video = videoCodecs[size_t(videoCodec)];
    const auto &audioCodecs = audioCodecChoices();
    const int audioCodec = choices.audioCodecIndex;
    // Sound is recorded only when audio is chosen, a device is found and the codec position is
    // valid; otherwise the setup has no audio.
    if (choices.captureAudio && chosenAudioDevice() && audioCodec >= 0 && audioCodec < int(audioCodecs.size()))
        c.setup.audio = audioCodecs[size_t(audioCodec)];
    // Example: quality 0 becomes 1 and preSeconds 90 becomes 60.
    c.setup.quality = std::clamp(choices.encoderQuality, 1, 100);
    c.setup.preSeconds = std::clamp(choices.preSeconds, 0, 60);
    c.setup.container = choices.container;
    c.file = capFilename_;
    c.running = !paused;
    // A new capture id and file generation mean that ends and sizes belonging to the previous
    // capture no longer match.
    c.captureId = ++captureId_;
    c.generation = ++fileGeneration_;
    worker_->push(c);
    workerFile_ = capFilename_;
    capturing_ = true;
    running_ = !paused;
    lastEnd_ = CaptureEnd{};
    return true;
}

void CaptureControl::pauseCapture() {
    if (!capturing_ || !running_) return;
    running_ = false;
    worker_->push(CaptureCommand(CaptureCommand::Kind::Pause));
    // A name changed while running takes effect on pausing, and the earlier file is finished now.
    if (capFilename_ != workerFile_) setCapFilename(capFilename_);  // finish the earlier file now
}

void CaptureControl::resumeCapture() {
    if (!capturing_) return;
    if (running_) {
        if (capFilename_ == workerFile_) return;
        // A running capture told of a new file moves on to it at once: the earlier file is
        // closed complete and the next picture starts the new one.
        worker_->push(CaptureCommand(CaptureCommand::Kind::Pause));
        running_ = false;
    }
    CaptureCommand c(CaptureCommand::Kind::Resume);
    // The generation changes only with a different file, so resuming into the same file keeps its
    // size reported.
    if (capFilename_ != workerFile_) {
        workerFile_ = capFilename_;
        ++fileGeneration_;
    }
    c.file = capFilename_;
    c.generation = fileGeneration_;
    worker_->push(c);
    running_ = true;
}

void CaptureControl::stopCapture() {
    if (!capturing_) return;
    worker_->push(CaptureCommand(CaptureCommand::Kind::Stop));
    capturing_ = running_ = false;
}

qint64 CaptureControl::capFileSize() const {
    const uint64_t v = shared_->fileSize.load();
    // The top 16 bits hold the generation the worker wrote with; on a mismatch the figure belongs
    // to an earlier file and 0 is returned. Example: fileGeneration_ 0x10003 compares as 3, so v =
    // (3 << 48) | 5000 gives 5000.
    if (int(v >> 48) != (fileGeneration_ & 0xFFFF)) return 0;
    return qint64(v & ((uint64_t(1) << 48) - 1));
}

CaptureStats CaptureControl::captureStats() const {
    CaptureStats s;
    s.framesDecoded = shared_->framesDecoded.load();
    s.framesDropped = shared_->framesDropped.load();
    s.framesWritten = shared_->framesWritten.load();
    s.framesCopied = shared_->framesCopied.load();
    return s;
}

void CaptureControl::setTextOverlay(int index, const QString &text, int x, int y, const QString &fontName,
                                    int fontSize, quint32 textColor, quint32 backColor) {
    // An index outside the overlay list is ignored. The stored overlay is resent to every later
    // worker.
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

int CaptureControl::motionLevelNow() const { return isConnected() ? shared_->motionLevel.load() : 0; }

void CaptureControl::askFullPictures(int ms) {
    using namespace std::chrono;
    const int64_t now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    // The deadline is now plus ms, in steady-clock µs; a negative ms gives now, ending any earlier
    // request. Example: 2000 ms sets now + 2 000 000.
    shared_->fullPicturesUntilUs.store(now + int64_t(std::max(0, ms)) * 1000);
}

QSize CaptureControl::motionMeasureSize() const {
    return isConnected() ? QSize(shared_->motionWidth.load(), shared_->motionHeight.load()) : QSize();
}

void CaptureControl::setMotionMask(int index, int left, int top, int width, int height) {
    // An index outside the mask list is ignored. A mask set while disconnected is kept and sent at
    // the next connect.
    if (index < 0 || index >= int(masks_.size())) return;
    masks_[size_t(index)] = QRect(left, top, width, height);
    if (worker_) {
        CaptureCommand c(CaptureCommand::Kind::SetMask);
        c.index = index;
        c.mask = MaskRect{left, top, width, height};
        worker_->push(c);
    }
}

QRect CaptureControl::motionMask(int index) const {
    return index >= 0 && index < int(masks_.size()) ? masks_[size_t(index)] : QRect();
}

bool CaptureControl::saveFrameJpeg(const QString &file, int quality) {
    // Writes whatever picture the feed holds last, not a new one.
    return stillWriter_->write(shared_->frames->latest(), file, quality);
}

QImage CaptureControl::frameImage() const {
    const FrameSnapshot frame = shared_->frames->latest();
    if (frame.isNull()) return {};
    const AVFrame *picture = frame.picture.get();
    // Always the camera's size, also when the worker decoded at half size.
    QSize size = frame.cameraSize;
    // If cameraSize is smaller than the decoded picture on either side, the decoded size is used
    // instead.
    if (size.width() < picture->width || size.height() < picture->height) size = QSize(picture->width, picture->height);
    QImage image(size, QImage::Format_RGB32);
    uint8_t *data[4] = {image.bits(), nullptr, nullptr, nullptr};
    int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // Point sampling is used when no resizing is needed, bilinear when a half-size picture is
    // scaled up to the camera's size.
    if (!frameScaler_->convert(picture, data, stride, size.width(), size.height(), AV_PIX_FMT_RGB32,
                               size == QSize(picture->width, picture->height) ? SWS_POINT : SWS_FAST_BILINEAR))
        return {};
    return image;
}

std::shared_ptr<FrameFeed> CaptureControl::frames() const { return shared_->frames; }

}  // namespace vc
