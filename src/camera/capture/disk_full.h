#pragma once
// Whether a write failed because the drive (or the user's quota) is full. Told by the error
// number, never by the text of a message: strerror() speaks the operator's language.
namespace vc {

// `code`: an errno value (ENOSPC) or an FFmpeg error code (AVERROR(ENOSPC)).
bool isDiskFullError(int code);

}  // namespace vc
