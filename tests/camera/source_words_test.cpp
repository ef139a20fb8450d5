// The plain words of the capture layer: why a source cannot be opened, whether a write
// failed on a full drive, which camera a thread works for, and texts without credentials.
#include <gtest/gtest.h>

#include <cerrno>

#include "camera/capture/av_handles.h"
#include "camera/capture/disk_full.h"
#include "camera/capture/ffmpeg_source.h"
#include "camera/capture/source_problem.h"
#include "camera/capture/thread_names.h"
#include "camera/capture/url_credentials.h"

extern "C" {
#include <libavutil/error.h>
}

namespace vc {

TEST(SourceProblem, EachFfmpegErrorHasItsPlainReason) {
    const struct {
        int error;
        SourceProblem problem;
        const char *words;
    } cases[] = {
        {AVERROR_HTTP_UNAUTHORIZED, SourceProblem::WrongCredentials, "wrong user name or password"},
        {AVERROR_HTTP_FORBIDDEN, SourceProblem::WrongCredentials, "wrong user name or password"},
        {AVERROR(ECONNREFUSED), SourceProblem::HostUnreachable, "host not reachable"},
        {AVERROR(EHOSTUNREACH), SourceProblem::HostUnreachable, "host not reachable"},
        {AVERROR(ENETUNREACH), SourceProblem::HostUnreachable, "host not reachable"},
        {AVERROR(ETIMEDOUT), SourceProblem::HostUnreachable, "host not reachable"},
        {AVERROR_EXIT, SourceProblem::NoAnswer, "no answer"},
        {AVERROR_HTTP_NOT_FOUND, SourceProblem::NotFound, "not found"},
        {AVERROR(ENOENT), SourceProblem::NotFound, "not found"},
        {AVERROR_STREAM_NOT_FOUND, SourceProblem::NoVideoStream, "no video stream"},
        {AVERROR(EBUSY), SourceProblem::DeviceBusy, "device busy"},
        {AVERROR_INVALIDDATA, SourceProblem::FormatNotSupported, "format not supported"},
        {AVERROR_DECODER_NOT_FOUND, SourceProblem::FormatNotSupported, "format not supported"},
        {AVERROR_PROTOCOL_NOT_FOUND, SourceProblem::FormatNotSupported, "format not supported"},
        {AVERROR(EACCES), SourceProblem::NoPermission, "no permission"},
        {AVERROR_HTTP_SERVER_ERROR, SourceProblem::Other, "cannot be opened"},
        {AVERROR(EIO), SourceProblem::Other, "cannot be opened"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(avErrorText(c.error).toStdString());
        EXPECT_EQ(sourceProblemOfError(c.error), c.problem);
        EXPECT_EQ(sourceProblemText(c.problem), QLatin1String(c.words));
    }
}

TEST(DiskFull, ToldByTheErrorNumberInBothForms) {
    for (int code : {ENOSPC, EDQUOT, AVERROR(ENOSPC), AVERROR(EDQUOT)}) EXPECT_TRUE(isDiskFullError(code)) << code;
    for (int code : {0, EIO, EACCES, EROFS, EFBIG, AVERROR(EIO), AVERROR(EROFS), AVERROR_EOF, AVERROR_INVALIDDATA})
        EXPECT_FALSE(isDiskFullError(code)) << code;
}

TEST(ThreadNames, EachCaptureThreadNamesItsControl) {
    const struct {
        const char *thread;
        const char *control;
    } cases[] = {
        {"cam03:capture", "V3"}, {"cam15:audio", "V15"}, {"cam00:lookup", "V0"}, {"V7:stream", "V7"},
        {"preview:capture", "Preview"}, {"devices:scan", ""}, {"tests_camera", ""}, {"vigilcore", ""},
        {"camera", ""}, {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(controlNameOfThread(QLatin1String(c.thread)), QLatin1String(c.control)) << c.thread;
    // The names the capture engine gives its threads come back to their control.
    for (const char *control : {"V0", "V9", "V15", "Preview"})
        EXPECT_EQ(controlNameOfThread(captureThreadName(QLatin1String(control), "capture")), QLatin1String(control));
}

TEST(UrlCredentials, NoPasswordSurvivesInAnyUrlOfAText) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Connection to rtsp://admin:s3cret@10.0.0.5:554/live failed",
         "Connection to rtsp://10.0.0.5:554/live failed"},
        {"http://user:p@ss@cam.local/video.mjpg: 401", "http://cam.local/video.mjpg: 401"},
        {"rtsps://admin:s3cret@cam/ and https://x:y@other/", "rtsps://cam/ and https://other/"},
        {"http://cam/video.cgi?user=admin&pwd=s3cret&res=2", "http://cam/video.cgi?user=***&pwd=***&res=2"},
        {"http://cam/snap?loginuse=admin&loginpas=s3cret", "http://cam/snap?loginuse=***&loginpas=***"},
        {"http://cam/a?password=s3cret", "http://cam/a?password=***"},
        {"[rtsp @ 0x55] method DESCRIBE failed: 401 Unauthorized", "[rtsp @ 0x55] method DESCRIBE failed: 401 Unauthorized"},
        {"rtsp://cam:554/stream1 has no credentials", "rtsp://cam:554/stream1 has no credentials"},
        {"mail me@example.com", "mail me@example.com"},
    };
    for (const auto &c : cases) EXPECT_EQ(withoutCredentials(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

TEST(FfmpegSource, EachSchemeOpensOnlyItsOwnProtocols) {
    using Kind = FfmpegSource::Kind;
    const struct {
        const char *url;
        const char *whitelist;
    } cases[] = {
        {"rtsp://admin:pw@cam/live", "rtsp,rtp,udp,tcp,tls"},
        {"RTSPS://cam/live", "rtsp,rtp,udp,tcp,tls"},
        {"http://cam/video.mjpg", "http,https,tcp,tls"},
        {"https://cam/video.mjpg", "http,https,tcp,tls"},
        {"udp://239.0.0.1:5000", "rtp,udp"},
        {"rtmp://server/live", "rtmp,tcp,tls"},
        {"my-cam://cam/", "none"},
        {"/videos/door.avi", "file"},
        {"file:///videos/door.avi", "file"},
        {"concat:/a.avi|/b.avi", "file"},
    };
    for (const auto &c : cases) {
        const QString url = QLatin1String(c.url);
        EXPECT_EQ(FfmpegSource::protocolWhitelist(url, FfmpegSource::kindOfUrl(url)), QByteArray(c.whitelist)) << c.url;
    }
    EXPECT_TRUE(FfmpegSource::protocolWhitelist(QStringLiteral("/dev/video0"), Kind::V4l2).isEmpty());
}

}  // namespace vc
