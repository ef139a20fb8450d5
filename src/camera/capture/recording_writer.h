#pragma once
// One recording file of a capture, written through FFmpeg's AVI muxer (OpenDML past 1 GB)
// or its MP4 muxer (fragmented: an empty moov, then a fragment at least every second, so
// the file needs no closing index to play) onto our own file descriptor, so that the file
// stays safe:
// - packets go to the kernel at least every 250 ms and writeback is started every second:
//   a process killed at any moment leaves a file players read up to its last second;
// - the drive space for the closing index is reserved ahead of the data (fallocate), so
//   a full disk ends the file complete instead of cut off: write() then reports
//   WriteStatus::DiskFull and close() still writes a valid index.
// A process killed leaves an AVI readable up to its last flush and an MP4 up to its last
// complete fragment.
#include <QString>
#include <chrono>
#include <cstdint>

#include "camera/capture/av_handles.h"
#include "camera/capture/capture_types.h"
#include "core/recording_files.h"

namespace vc {

enum class WriteStatus { Ok, DiskFull, Failed };

class RecordingWriter {
public:
    RecordingWriter() = default;
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter &) = delete;
    RecordingWriter &operator=(const RecordingWriter &) = delete;

    // video: the stream's parameters (from an encoder or the copied source), its time
    // base and FourCC (AVI only). audio: null for none.
    bool open(const QString &path, RecordingContainer container, const AVCodecParameters *video,
              AVRational videoTimeBase,
              const AVCodecParameters *audio, AVRational audioTimeBase, QString *error);
    bool isOpen() const { return muxer_ != nullptr; }
    // Packets with pts in the stream's time base (rescaled here to the muxer's).
    WriteStatus writeVideo(AVPacket *packet);
    WriteStatus writeAudio(AVPacket *packet);
    void flush();  // everything written so far to the kernel
    // Writes the index and closes; true when the file is complete.
    bool close();
    int64_t bytes() const { return bytes_; }  // file size so far
    QString path() const { return path_; }
    QString lastError() const { return error_; }  // in the operator's language
    // The error number of the last failure as an FFmpeg code (AVERROR(ENOSPC)); 0 for none.
    int lastErrorCode() const { return errorCode_; }

private:
    static int writeCallback(void *opaque, uint8_t *buf, int size);
    static int64_t seekCallback(void *opaque, int64_t offset, int whence);
    WriteStatus write(AVPacket *packet, int stream, AVRational timeBase);
    bool reserveAhead(int64_t packetBytes);
    void afterWrite();
    void setError(int errnoValue);

    QString path_;
    QString error_;
    int errorCode_ = 0;
    int fd_ = -1;
    AVFormatContext *muxer_ = nullptr;
    AVIOContext *io_ = nullptr;
    int64_t pos_ = 0;            // file offset of the next write
    int64_t end_ = 0;            // bytes in the file
    int64_t reservedEnd_ = 0;    // drive space allocated up to here
    bool canReserve_ = true;     // false on file systems without fallocate
    AVRational videoTimeBase_{1, 25}, audioTimeBase_{1, 16000};
    int64_t packets_ = 0;
    int64_t bytes_ = 0;
    bool diskFull_ = false, failed_ = false;
    std::chrono::steady_clock::time_point lastFlush_, lastSync_;
};

}  // namespace vc
