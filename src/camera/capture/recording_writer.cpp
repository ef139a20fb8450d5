#include "camera/capture/recording_writer.h"

#include "camera/capture/disk_full.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vc {

using namespace std::chrono;

namespace {
constexpr int kIoBuffer = 64 * 1024;
constexpr int64_t kReserveChunk = 1 << 20;        // allocate a megabyte ahead at a time
constexpr int64_t kReserveBase = 256 * 1024;      // headers, OpenDML index chunks, margin
constexpr int64_t kIndexBytesPerPacket = 32;      // idx1 entry and OpenDML entry
constexpr milliseconds kFlushInterval{250};
constexpr milliseconds kSyncInterval{1000};
}  // namespace

RecordingWriter::~RecordingWriter() { close(); }

int RecordingWriter::writeCallback(void *opaque, uint8_t *buf, int size) {
    auto *self = static_cast<RecordingWriter *>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(self->fd_, buf + done, size_t(size - done), self->pos_);
        if (n < 0) {
            const int e = errno;
            if (e == EINTR) continue;
            if (isDiskFullError(e)) self->diskFull_ = true;
            else self->failed_ = true;
            self->setError(e);
            return AVERROR(e);
        }
        done += int(n);
        self->pos_ += n;
    }
    self->end_ = std::max(self->end_, self->pos_);
    return size;
}

int64_t RecordingWriter::seekCallback(void *opaque, int64_t offset, int whence) {
    auto *self = static_cast<RecordingWriter *>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return self->end_;
    case SEEK_SET: self->pos_ = offset; break;
    case SEEK_CUR: self->pos_ += offset; break;
    case SEEK_END: self->pos_ = self->end_ + offset; break;
    default: return -1;
    }
    return self->pos_;
}

bool RecordingWriter::open(const QString &path, RecordingContainer container, const AVCodecParameters *video,
                           AVRational videoTimeBase,
                     const AVCodecParameters *audio, AVRational audioTimeBase, QString *error) {
    close();
    path_ = path;
    error_.clear();
    errorCode_ = 0;
    diskFull_ = failed_ = false;
    pos_ = end_ = reservedEnd_ = packets_ = bytes_ = 0;
    canReserve_ = true;
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        setError(errno);
        if (error) *error = error_;
        return false;
    }
    auto fail = [&](const QString &text) {
        if (error) *error = text;
        close();
        return false;
    };
    const bool mp4 = container == RecordingContainer::Mp4;
    if (avformat_alloc_output_context2(&muxer_, av_guess_format(mp4 ? "mp4" : "avi", nullptr, nullptr), nullptr,
                                       nullptr) < 0)
        return fail(mp4 ? QStringLiteral("no MP4 muxer") : QStringLiteral("no AVI muxer"));
    auto *buffer = static_cast<uint8_t *>(av_malloc(kIoBuffer));
    io_ = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &RecordingWriter::writeCallback,
                             &RecordingWriter::seekCallback);
    muxer_->pb = io_;
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVStream *vs = avformat_new_stream(muxer_, nullptr);
    avcodec_parameters_copy(vs->codecpar, video);
    if (mp4) vs->codecpar->codec_tag = 0;  // the muxer picks the MP4 sample entry
    vs->time_base = videoTimeBase;
    videoTimeBase_ = videoTimeBase;
    audioTimeBase_ = audioTimeBase;
    vs->avg_frame_rate = vs->r_frame_rate = AVRational{videoTimeBase.den, videoTimeBase.num};
    if (audio) {
        AVStream *as = avformat_new_stream(muxer_, nullptr);
        avcodec_parameters_copy(as->codecpar, audio);
        if (mp4) as->codecpar->codec_tag = 0;
        as->time_base = audioTimeBase;
    }
    if (!reserveAhead(0)) return fail(error_);
    AVDictionary *options = nullptr;
    if (mp4) {
        // A fragment at each key frame and at least every second; the moov up front holds
        // no samples, so what a kill leaves plays up to its last complete fragment. A stream
        // whose parameter sets come in its first packet (no extradata) waits for that packet
        // to write the moov.
        const bool inBand = (video->codec_id == AV_CODEC_ID_H264 || video->codec_id == AV_CODEC_ID_HEVC) &&
                            video->extradata_size == 0;
        av_dict_set(&options, "movflags",
                    inBand ? "frag_keyframe+empty_moov+delay_moov+default_base_moof"
                           : "frag_keyframe+empty_moov+default_base_moof",
                    0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
    }
    const int err = avformat_write_header(muxer_, &options);
    av_dict_free(&options);
    if (err < 0) {
        if (errorCode_ == 0) errorCode_ = err;
        return fail(error_.isEmpty() ? avErrorText(err) : error_);
    }
    avio_flush(io_);
    lastFlush_ = lastSync_ = steady_clock::now();
    bytes_ = end_;
    return !diskFull_ && !failed_ ? true : fail(error_);
}

bool RecordingWriter::reserveAhead(int64_t packetBytes) {
    if (!canReserve_) return true;
    const int64_t logical = io_ ? avio_tell(io_) : pos_;
    const int64_t needed = logical + packetBytes + kReserveBase + kIndexBytesPerPacket * (packets_ + 1) + kIoBuffer;
    if (needed <= reservedEnd_) return true;
    // A megabyte ahead when there is room; else just what this packet and the index need.
    for (const int64_t target : {needed + kReserveChunk, needed}) {
        if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, target) == 0) {
            reservedEnd_ = target;
            return true;
        }
        if (errno == EOPNOTSUPP || errno == ENOSYS) {
            canReserve_ = false;  // this file system cannot reserve; write errors tell instead
            return true;
        }
    }
    setError(errno);
    return false;
}

void RecordingWriter::setError(int errnoValue) {
    errorCode_ = AVERROR(errnoValue);
    error_ = QString::fromLocal8Bit(std::strerror(errnoValue));
}

void RecordingWriter::afterWrite() {
    ++packets_;
    const auto now = steady_clock::now();
    // The first picture reaches the disk with the header at once: the file shows that the
    // recording has begun (and keeps its first picture should the station stop).
    if (packets_ == 1 || now - lastFlush_ >= kFlushInterval) {
        avio_flush(io_);
        lastFlush_ = now;
        if (now - lastSync_ >= kSyncInterval) {
            // Start writeback without waiting for it, so a power cut loses little.
            ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
            lastSync_ = now;
        }
    }
    bytes_ = std::max(end_, io_ ? avio_tell(io_) : end_);
}

WriteStatus RecordingWriter::write(AVPacket *packet, int stream, AVRational timeBase) {
    if (!muxer_ || diskFull_) return diskFull_ ? WriteStatus::DiskFull : WriteStatus::Failed;
    if (failed_) return WriteStatus::Failed;
    if (!reserveAhead(packet->size)) {
        if (!isDiskFullError(errorCode_)) {
            failed_ = true;
            return WriteStatus::Failed;
        }
        diskFull_ = true;
        return WriteStatus::DiskFull;
    }
    packet->stream_index = stream;
    av_packet_rescale_ts(packet, timeBase, muxer_->streams[stream]->time_base);
    const int err = av_write_frame(muxer_, packet);
    if (diskFull_) return WriteStatus::DiskFull;
    if (err < 0 || failed_) {
        if (errorCode_ == 0) errorCode_ = err;
        if (error_.isEmpty()) error_ = avErrorText(err);
        failed_ = true;
        return WriteStatus::Failed;
    }
    afterWrite();
    return WriteStatus::Ok;
}

WriteStatus RecordingWriter::writeVideo(AVPacket *packet) {
    return muxer_ ? write(packet, 0, videoTimeBase_) : WriteStatus::Failed;
}

WriteStatus RecordingWriter::writeAudio(AVPacket *packet) {
    if (!muxer_ || muxer_->nb_streams < 2) return WriteStatus::Failed;
    return write(packet, 1, audioTimeBase_);
}

void RecordingWriter::flush() {
    if (io_) avio_flush(io_);
}

bool RecordingWriter::close() {
    bool complete = false;
    if (muxer_) {
        // With the space reserved, the index fits even on a full disk.
        const bool wasFull = diskFull_;
        diskFull_ = false;
        complete = !failed_ && av_write_trailer(muxer_) >= 0;
        avio_flush(io_);
        complete = complete && !diskFull_ && !failed_;
        diskFull_ = wasFull || diskFull_;
        bytes_ = end_;
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        [[maybe_unused]] const int r = ::ftruncate(fd_, end_);  // frees the space reserved beyond the end
        ::close(fd_);
        fd_ = -1;
    }
    return complete;
}

}  // namespace vc
