/*
 * Opens the device node and asks the driver, index by index until it refuses, for its capture
 * pixel formats and the frame sizes of each. A discrete size is paired with the highest rate
 * bestRate finds. A stepwise or continuous range contributes the fixed common sizes that fit
 * inside it, with rate 0. The node is closed before the list is returned.
 */
#include "camera/v4l2_formats.h"

#include <QFile>
#include <QSize>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/ioctl_retrying.h"

namespace vc {
namespace {

// A frame interval is seconds per frame, so the rate is denominator over numerator: an interval of
// 1/30 gives 30. The loop stops at the first refusal or the first non-discrete entry, so a
// stepwise interval range yields 0.
double bestRate(int fd, quint32 pixelFormat, QSize size) {
    double best = 0;
    for (quint32 i = 0; i < 32; ++i) {
        v4l2_frmivalenum ival{};
        ival.index = i;
        ival.pixel_format = pixelFormat;
        ival.width = quint32(size.width());
        ival.height = quint32(size.height());
        if (ioctlRetrying(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0 || ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
        if (ival.discrete.numerator > 0) best = std::max(best, double(ival.discrete.denominator) / ival.discrete.numerator);
    }
    return best;
}

QString fourcc(quint32 f) {
    // The lowest byte is the first character of the code. trimmed drops the spaces that pad a
    // short code.
    const char code[4] = {char(f & 0xFF), char((f >> 8) & 0xFF), char((f >> 16) & 0xFF), char(f >> 24)};
    return QString::fromLatin1(code, 4).trimmed();
}

}  // namespace

QList<VideoFormat> listV4l2Formats(const QString &node) {
    QList<VideoFormat> out;
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return out;
    // The caps of 32 formats and 64 sizes keep a driver that never refuses from looping forever.
    for (quint32 f = 0; f < 32; ++f) {
        v4l2_fmtdesc desc{};
        desc.index = f;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (ioctlRetrying(fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
        for (quint32 s = 0; s < 64; ++s) {
            v4l2_frmsizeenum size{};
            size.index = s;
            size.pixel_format = desc.pixelformat;
            if (ioctlRetrying(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const QSize sz(int(size.discrete.width), int(size.discrete.height));
                out.append(VideoFormat{sz, bestRate(fd, desc.pixelformat, sz), fourcc(desc.pixelformat)});
                continue;
            }
            // A range: the common sizes inside it.
            const auto &r = size.stepwise;
            // Only the minimum and maximum bounds are checked; each common size inside them is
            // listed.
            for (QSize sz : {QSize(320, 240), QSize(640, 480), QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)})
                if (quint32(sz.width()) >= r.min_width && quint32(sz.width()) <= r.max_width &&
                    quint32(sz.height()) >= r.min_height && quint32(sz.height()) <= r.max_height)
                    out.append(VideoFormat{sz, 0, fourcc(desc.pixelformat)});
            // A non-discrete answer describes the whole range at index 0, so no further size
            // indexes are asked.
            break;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace vc
