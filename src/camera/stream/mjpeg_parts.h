#pragma once
// The pieces of a multipart/x-mixed-replace MJPEG stream (what browsers, VLC and ffplay
// show as live video), for every server of live pictures.
#include <QByteArray>

namespace vc {

inline const QByteArray &mjpegBoundary() {
    static const QByteArray boundary = "vcframe";
    return boundary;
}

// The Content-Type of the stream.
inline QByteArray mjpegContentType() { return "multipart/x-mixed-replace; boundary=" + mjpegBoundary(); }

// What goes before a picture of `jpegSize` bytes; the picture is followed by "\r\n".
inline QByteArray mjpegPartHead(qsizetype jpegSize) {
    return "--" + mjpegBoundary() + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(jpegSize) +
           "\r\n\r\n";
}

}  // namespace vc
