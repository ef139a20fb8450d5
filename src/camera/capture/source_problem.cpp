/*
 * Sorts the error codes returned by an open attempt into operator-level problems, then gives each
 * problem a fixed English phrase. Several codes share one problem, and any code not listed becomes
 * Other.
 */
#include "camera/capture/source_problem.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace vc {

SourceProblem sourceProblemOfError(int averror) {
    switch (averror) {
    // Zero is success, so there is no problem to report.
    case 0: return SourceProblem::None;
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN: return SourceProblem::WrongCredentials;
    case AVERROR(ECONNREFUSED):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH):
    case AVERROR(EHOSTDOWN):
    case AVERROR(ENETDOWN):
    case AVERROR(ETIMEDOUT):
    case AVERROR(EADDRNOTAVAIL): return SourceProblem::HostUnreachable;
    // An aborted blocking call is classed as no answer rather than as an unreachable host.
    case AVERROR_EXIT: return SourceProblem::NoAnswer;
    case AVERROR_HTTP_NOT_FOUND:
    case AVERROR(ENOENT):
    case AVERROR(ENODEV):
    case AVERROR(ENXIO): return SourceProblem::NotFound;
    case AVERROR_STREAM_NOT_FOUND: return SourceProblem::NoVideoStream;
    case AVERROR(EBUSY): return SourceProblem::DeviceBusy;
    // Unreadable data and a missing demuxer, decoder or protocol all mean the station cannot read
    // this source.
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
    case AVERROR(ENOSYS): return SourceProblem::FormatNotSupported;
    case AVERROR(EACCES):
    case AVERROR(EPERM): return SourceProblem::NoPermission;
    // Any other code, including negative codes not listed here, becomes Other.
    default: return SourceProblem::Other;
    }
}

QString sourceProblemText(SourceProblem problem) {
    switch (problem) {
    case SourceProblem::None: return QString();
    case SourceProblem::WrongCredentials: return QStringLiteral("wrong user name or password");
    case SourceProblem::HostUnreachable: return QStringLiteral("host not reachable");
    case SourceProblem::NoAnswer: return QStringLiteral("no answer");
    case SourceProblem::NotFound: return QStringLiteral("not found");
    case SourceProblem::NoVideoStream: return QStringLiteral("no video stream");
    case SourceProblem::DeviceBusy: return QStringLiteral("device busy");
    case SourceProblem::FormatNotSupported: return QStringLiteral("format not supported");
    case SourceProblem::NoPermission: return QStringLiteral("no permission");
    case SourceProblem::Other: return QStringLiteral("cannot be opened");
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it gets the same
    // empty text as None.
    return QString();
}

}  // namespace vc
