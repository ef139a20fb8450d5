#pragma once
// Why a camera cannot be opened, in the plain words an operator acts on, told apart by the
// error number FFmpeg or the system returns (never by the text of a message, which changes
// with the locale and the FFmpeg version).
#include <QString>

namespace vc {

enum class SourceProblem {
    None,                // the camera delivers pictures
    WrongCredentials,    // HTTP or RTSP 401 / 403
    HostUnreachable,     // refused, no route, network down, name not resolved
    NoAnswer,            // connected, but nothing came back before the deadline
    NotFound,            // no such path on the camera, no such file or device
    NoVideoStream,       // the source holds no picture stream
    DeviceBusy,          // another program holds the device
    FormatNotSupported,  // a format, codec or pixel format the station cannot read
    NoPermission,        // the station may not open the file or device
    Other,               // anything else; FFmpeg's own words tell more
};

// The plain reason of an FFmpeg error code (AVERROR(...), AVERROR_HTTP_*, AVERROR_EXIT...).
SourceProblem sourceProblemOfError(int averror);
// English plain words ("wrong user name or password"); the log takes its text from the
// language files instead.
QString sourceProblemText(SourceProblem problem);

}  // namespace vc
