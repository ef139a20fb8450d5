#include "camera/capture/capture_worker.h"

#include <chrono>

#include "camera/capture/source_factory.h"
#include "camera/capture/url_kinds.h"
#include "camera/capture/thread_names.h"
#include "platform/clock.h"

namespace vc {

using namespace std::chrono;

namespace {

int64_t nowUs() { return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count(); }

constexpr int64_t kNewFrameIntervalUs = 40000;  // frameArrived at most 25 times a second
// The alarm poll reads a camera's motion level every 100 ms. A measure at most every 60 ms
// keeps the level it reads fresh (at 25 or 30 fps every other picture is measured, at 15 fps
// or less every one) and halves the work of a fast camera; the detector is made for any
// frame rate from a few pictures a second on.
constexpr int64_t kMotionIntervalUs = 60000;
// Reductions of a JPEG camera's decode (a power of two): half size for a tile, an eighth
// (the motion measure's 8 x 8 cells) when the picture serves the motion measure alone.
constexpr int kTileLowres = 1, kMotionOnlyLowres = 3;

}  // namespace

CaptureWorker::CaptureWorker(Config config, std::shared_ptr<CameraShared> shared, WorkerEvents events)
    : config_(std::move(config)),
      shared_(std::move(shared)),
      events_(std::move(events)),
      recorder_([this](AVFrame *picture, int64_t timeUs) {
          // A replayed picture shows the time it was taken.
          const QDateTime when = Clock::now().addMSecs((timeUs - nowUs()) / 1000);
          overlay_.draw(picture, when);
      }) {
    recorder_.onFileClosed = [this](const QString &file) {
        if (events_.fileClosed) events_.fileClosed(file);
    };
    recorder_.onFileOpened = [this](const QString &file) {
        if (events_.fileOpened) events_.fileOpened(file);
    };
    recorder_.onContainerOverridden = [this](RecordingContainer used, AVCodecID codec) {
        if (events_.containerOverridden) events_.containerOverridden(used, QLatin1String(avcodec_get_name(codec)));
    };
}

CaptureWorker::~CaptureWorker() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void CaptureWorker::start(std::shared_ptr<CaptureWorker> predecessor) {
    predecessor_ = std::move(predecessor);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    nameThread(thread_, config_.threadName);
}

void CaptureWorker::push(CaptureCommand command) {
    std::lock_guard lock(commandLock_);
    commands_.push_back(std::move(command));
    commandsWaiting_.store(true, std::memory_order_release);
}

void CaptureWorker::run(std::stop_token stop) {
    // A predecessor of the same camera may still be closing its file.
    while (predecessor_ && !predecessor_->finished() && !stop.stop_requested())
        sleepUntil(stop, steady_clock::now() + milliseconds(20));
    predecessor_.reset();

    if (config_.subStreamUrl.isEmpty()) {
        source_ = makeVideoSource(config_.video, config_.videoInput, config_.size);
    } else {
        // The sub-stream is the picture everybody sees; the main stream feeds the recording.
        CaptureDevice sub = config_.video;
        sub.url = config_.subStreamUrl;
        sub.inputs = {QString()};
        source_ = makeVideoSource(sub, 0, config_.size);
        mainSource_ = makeVideoSource(config_.video, config_.videoInput, config_.size);
        mainReader_ = std::make_unique<PacketReader>(config_.mainThreadName);
        mainFrame_ = makeFrame();
        if (!mainSource_) source_.reset();
    }
    if (config_.audio) audio_ = makeAudioSource(*config_.audio, config_.audioThreadName);
    if (audio_ && !audio_->open(nullptr)) audio_.reset();
    packet_ = makePacket();
    frame_ = makeFrame();

    while (source_ && !stop.stop_requested()) {
        applyCommands();
        if (!sourceOpen_ && !openSource(stop)) continue;
        if (!readPicture(stop)) continue;
        if (!decodePicture()) continue;
        measureMotion();
        drawOverlay();
        record();
        takeSound();
        publish();
    }
    applyCommands();  // a stopCapture sent with the disconnect still counts as asked
    recorder_.stop();
    if (audio_) audio_->close();
    closeMainStream();
    if (source_) source_->close();
    finished_.store(true);
}

void CaptureWorker::applyCommands() {
    if (!commandsWaiting_.load(std::memory_order_acquire)) return;
    std::deque<CaptureCommand> commands;
    {
        std::lock_guard lock(commandLock_);
        commands.swap(commands_);
        commandsWaiting_.store(false, std::memory_order_relaxed);
    }
    for (CaptureCommand &c : commands) {
        switch (c.kind) {
        case CaptureCommand::Kind::Start:
            captureId_ = c.captureId;
            generation_ = c.generation;
            setup_ = c.setup;
            recorder_.start(c.setup, c.file, c.running);
            break;
        case CaptureCommand::Kind::Pause: recorder_.pause(); break;
        case CaptureCommand::Kind::Resume:
            generation_ = c.generation;
            recorder_.resume(c.file);
            break;
        case CaptureCommand::Kind::SetFile:
            generation_ = c.generation;
            recorder_.setFileName(c.file);
            break;
        case CaptureCommand::Kind::Stop: recorder_.stop(); break;
        case CaptureCommand::Kind::SetOverlay: overlay_.set(c.index, c.overlay); break;
        case CaptureCommand::Kind::SetMask:
            if (c.index >= 0 && c.index < int(masks_.size())) masks_[size_t(c.index)] = c.mask;
            applyMasks();
            break;
        case CaptureCommand::Kind::Reformat:
            // Devices reopen at the new size; network streams keep theirs.
            config_.size = c.size;
            if (mainSource_) break;
            if (source_) source_->close();
            source_ = makeVideoSource(config_.video, config_.videoInput, config_.size);
            sourceOpen_ = false;
            break;
        }
    }
    publishFileSize();
}

// Step: open the camera, or wait out the back-off after a failure.
bool CaptureWorker::openSource(std::stop_token stop) {
    OpenFailure failure;
    bool opened = source_->open(stop, &failure);
    if (opened && !decoder_.matches(source_->codecParameters(), wantedLowres()) &&
        !decoder_.open(source_->codecParameters(), wantedLowres())) {
        // Pictures nobody can decode are no pictures: the camera counts as not delivering.
        const AVCodecDescriptor *codec = avcodec_descriptor_get(source_->codecParameters()->codec_id);
        failure = {SourceProblem::FormatNotSupported,
                   QStringLiteral("no decoder for ") + QLatin1String(codec ? codec->name : "this codec")};
        source_->close();
        opened = false;
    }
    if (opened && mainSource_ && !openMainStream(stop, &failure)) {
        source_->close();
        opened = false;
    }
    if (opened) {
        sourceOpen_ = true;
        everOpened_ = true;
        backOff_ = milliseconds(0);
        motion_.reset();
        lastMeasureUs_ = 0;
        recorder_.sourceChanged();
        droppedBase_ = shared_->framesDropped.load();
        reportProblem(OpenFailure{SourceProblem::None, QString()});
        if (lostReported_) {
            lostReported_ = false;
            shared_->signalLost.store(false);
            events_.signal(false);
        }
        return true;
    }
    if (stop.stop_requested()) return false;
    reportProblem(failure);
    if (!lostReported_) {
        lostReported_ = true;
        shared_->signalLost.store(true);
        events_.signal(true);
    }
    waitBackOff(stop);
    return false;
}

void CaptureWorker::reportProblem(const OpenFailure &failure) {
    if (failure.problem == problem_) return;
    problem_ = failure.problem;
    if (events_.sourceProblem) events_.sourceProblem(failure.problem, failure.text);
}

void CaptureWorker::waitBackOff(std::stop_token stop) {
    // The pace is the address kind's (url_kinds.h), whatever the problem. Commands still
    // apply while waiting.
    const ReconnectBackOff pace = reconnectBackOff(urlKindOf(config_.video));
    backOff_ = backOff_.count() == 0 ? pace.first : std::min(pace.longest, backOff_ * 2);
    const auto until = steady_clock::now() + backOff_;
    while (!stop.stop_requested() && steady_clock::now() < until) {
        applyCommands();
        sleepUntil(stop, std::min(until, steady_clock::now() + milliseconds(100)));
    }
}

bool CaptureWorker::openMainStream(std::stop_token stop, OpenFailure *failure) {
    if (!mainSource_->open(stop, failure)) return false;
    mainPackets_.clear();
    mainReader_->start(mainSource_.get());
    return true;
}

void CaptureWorker::closeMainStream() {
    if (mainReader_) mainReader_->stop();
    if (mainSource_) mainSource_->close();
    mainPackets_.clear();
}

void CaptureWorker::loseSignal(ReadStatus why) {
    closeMainStream();
    source_->close();
    sourceOpen_ = false;
    shared_->motionLevel.store(0);
    if (recorder_.isRunning()) {
        // A running capture ends with a complete file; a paused one stays set up.
        recorder_.stop();
        events_.captureEnded(captureId_, why == ReadStatus::Gone ? CaptureEndReason::DeviceGone : CaptureEndReason::SourceLost,
                 QStringLiteral("the camera stopped delivering pictures"));
        publishFileSize();
    }
    if (!lostReported_) {
        lostReported_ = true;
        shared_->signalLost.store(true);
        events_.signal(true);
    }
}

// Step: the next packet from the camera.
bool CaptureWorker::readPicture(std::stop_token stop) {
    const ReadStatus status = source_->read(stop, packet_.get());
    if (status == ReadStatus::Packet) {
        timeUs_ = nowUs();
        shared_->framesDropped.store(droppedBase_ + source_->droppedFrames(), std::memory_order_relaxed);
        // The main stream's packets since the last picture; its loss is the camera's.
        ReadStatus mainLost = ReadStatus::Lost;
        if (mainReader_ && !mainReader_->take(mainPackets_, &mainLost)) {
            loseSignal(mainLost);
            return false;
        }
        return true;
    }
    if (status != ReadStatus::Stopped) loseSignal(status);
    return false;
}

int CaptureWorker::wantedLowres() const {
    // A camera whose full picture nobody needs is decoded cheaply: stills, stream and a
    // copying recording take the camera's own packets. A JPEG camera of 640 x 480 or more is
    // decoded at half size while a tile watches it (tiles are smaller), at an eighth while
    // nobody does: the 8 x 8 block means the motion measure works on, at the decoder's
    // least cost. An H.264 or H.265 camera is decoded without deblocking while nobody watches.
    const AVCodecParameters *par = source_ ? source_->codecParameters() : nullptr;
    // With a sub-stream the recording never takes these pictures.
    if (!par || overlay_.active()) return 0;
    if (!mainSource_ && recorder_.isSetUp() && !recorder_.copies(par)) return 0;
    if (par->codec_id == AV_CODEC_ID_MJPEG && par->width >= 640)
        return shared_->frames->anySinkWants() ? kTileLowres : kMotionOnlyLowres;
    if (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC)
        return shared_->frames->anySinkWants() ? 0 : 1;
    return 0;
}

void CaptureWorker::applyMasks() {
    const int s = decoder_.lowres();
    maskScaleShift_ = s;
    // The cells shrink with the picture, so the motion grid stays the camera's grid.
    const AVCodecParameters *par = source_ ? source_->codecParameters() : nullptr;
    motion_.setCellSize(s > 0 && par ? std::max(1, motionCellSize(par->width) >> s) : 0);
    for (size_t i = 0; i < masks_.size(); ++i) {
        const MaskRect &m = masks_[i];
        motion_.setMask(int(i), MaskRect{m.left >> s, m.top >> s, (m.width + (1 << s) - 1) >> s,
                                         (m.height + (1 << s) - 1) >> s});
    }
}

// Step: decode it, once; not at all when the picture would serve only a motion measure
// that is not due (the last picture decoded stays the camera's latest meanwhile).
bool CaptureWorker::decodePicture() {
    const AVCodecParameters *par = source_->codecParameters();
    const int lowres = wantedLowres();
    measureDue_ = timeUs_ - lastMeasureUs_ >= kMotionIntervalUs || !frame_->buf[0];
    if (!measureDue_ && lowres == kMotionOnlyLowres && decoder_.matches(par, lowres)) return true;
    if (!decoder_.matches(par, lowres) && !decoder_.open(par, lowres)) return false;
    if (decoder_.lowres() != maskScaleShift_) applyMasks();
    if (!decoder_.decode(packet_.get(), frame_.get())) return false;
    shared_->framesDecoded.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Step: motion level on the luma plane, before any overlay is drawn, when one is due.
void CaptureWorker::measureMotion() {
    if (!measureDue_) return;
    lastMeasureUs_ = timeUs_;
    const int level = motion_.process(frame_->data[0], frame_->width, frame_->height, frame_->linesize[0]);
    shared_->motionLevel.store(level, std::memory_order_relaxed);
    shared_->motionWidth.store(frame_->width, std::memory_order_relaxed);
    shared_->motionHeight.store(frame_->height, std::memory_order_relaxed);
}

// Step: text overlays into the picture itself (shown and recorded).
void CaptureWorker::drawOverlay() {
    overlaid_ = overlay_.active();
    if (!overlaid_) return;
    if (av_frame_make_writable(frame_.get()) < 0) {
        overlaid_ = false;
        return;
    }
    overlay_.draw(frame_.get(), Clock::now());
}

// Step: into the file (or the pre-event buffer while paused).
void CaptureWorker::record() {
    if (mainSource_)
        recordMainStream();
    else
        recorder_.onVideo(packet_.get(), source_->codecParameters(), frame_.get(), overlaid_, source_->frameRate(),
                          timeUs_);
    QString message;
    const CaptureEndReason reason = recorder_.takeFailure(&message);
    if (reason != CaptureEndReason::None) events_.captureEnded(captureId_, reason, message);
    publishFileSize();
    shared_->framesWritten.store(recorder_.framesWritten(), std::memory_order_relaxed);
    shared_->framesCopied.store(recorder_.framesCopied(), std::memory_order_relaxed);
}

// The main stream's packets into the recording, each with its own arrival time. They are
// copied (or kept for the pre-event buffer) as they are; only a running recording that
// encodes (another codec, an overlay, a Motion JPEG main stream whose file takes its size
// from a picture) or a client that asked for full pictures decodes them, at the main
// stream's size, with the overlays drawn anew.
void CaptureWorker::recordMainStream() {
    const AVCodecParameters *par = mainSource_->codecParameters();
    const bool copiedAsIs = recorder_.copies(par) && !overlay_.active() &&
                            (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC);
    const bool asked = timeUs_ < shared_->fullPicturesUntilUs.load(std::memory_order_relaxed);
    const bool decodes = (recorder_.isRunning() && !copiedAsIs) || asked;
    if (!asked) publishingMain_ = false;
    for (PacketReader::Item &item : mainPackets_) {
        const AVFrame *picture = frame_.get();  // not read by a copy or the pre-event buffer
        bool overlaid = false;
        if (decodes) {
            if (!mainDecoder_.matches(par) && !mainDecoder_.open(par)) continue;
            if (!mainDecoder_.decode(item.packet.get(), mainFrame_.get())) continue;
            if (overlay_.active() && av_frame_make_writable(mainFrame_.get()) >= 0) {
                overlay_.draw(mainFrame_.get(), Clock::now());
                overlaid = true;
            }
            picture = mainFrame_.get();
            if (asked) publishMainPicture(item);
        }
        recorder_.onVideo(item.packet.get(), par, picture, overlaid, mainSource_->frameRate(), item.timeUs);
    }
    mainPackets_.clear();
    // A decoder left open while nobody needs its pictures would lose its place anyway: the
    // next request starts again from a key frame.
    if (!decodes) mainDecoder_.close();
}

// A full picture for whoever asked: it takes the sub-stream picture's place in the feed (the
// published size stays the sub-stream's, so masks and the motion grid keep theirs). The
// feed keeps a reference, so the decoder's next picture goes into a frame of its own.
void CaptureWorker::publishMainPicture(const PacketReader::Item &item) {
    const AVCodecParameters *par = mainSource_->codecParameters();
    publishingMain_ = true;
    const bool ownJpeg = par->codec_id == AV_CODEC_ID_MJPEG && !overlay_.active();
    shared_->frames->publish(PublishedFrame{mainFrame_.get(), ownJpeg ? item.packet.get() : nullptr,
                                            QSize(par->width, par->height), item.timeUs});
}

// Step: the sound that arrived with this picture.
void CaptureWorker::takeSound() {
    if (!audio_) return;
    sound_.clear();
    audio_->take(sound_);
    recorder_.onAudio(sound_.data(), int(sound_.size()), timeUs_);
    QString message;
    const CaptureEndReason reason = recorder_.takeFailure(&message);
    if (reason != CaptureEndReason::None) events_.captureEnded(captureId_, reason, message);
}

// Step: hand the picture to whoever looks at it: the latest picture and the feed's sinks
// (the live stream, the tile picture), then frameArrived.
void CaptureWorker::publish() {
    const AVCodecParameters *par = source_->codecParameters();
    if (publishingMain_) {
        // The full pictures someone asked for are published instead; frameArrived still
        // follows the sub-stream's pace.
        if (timeUs_ - lastNotifyUs_ >= kNewFrameIntervalUs && !shared_->newFramePending.exchange(true)) {
            lastNotifyUs_ = timeUs_;
            events_.newFrame();
        }
        return;
    }
    const bool sourceJpeg = par->codec_id == AV_CODEC_ID_MJPEG && !overlaid_;
    // The camera's size, also while it is decoded at half size.
    const QSize cameraSize(par->width, par->height);
    shared_->width.store(cameraSize.width(), std::memory_order_relaxed);
    shared_->height.store(cameraSize.height(), std::memory_order_relaxed);
    shared_->frames->publish(PublishedFrame{frame_.get(), sourceJpeg ? packet_.get() : nullptr, cameraSize, timeUs_});
    if (timeUs_ - lastNotifyUs_ >= kNewFrameIntervalUs && !shared_->newFramePending.exchange(true)) {
        lastNotifyUs_ = timeUs_;
        events_.newFrame();
    }
}

void CaptureWorker::publishFileSize() {
    const uint64_t bytes = uint64_t(std::max<int64_t>(0, recorder_.fileBytes())) & ((uint64_t(1) << 48) - 1);
    shared_->fileSize.store((uint64_t(generation_ & 0xFFFF) << 48) | bytes, std::memory_order_relaxed);
}

}  // namespace vc
