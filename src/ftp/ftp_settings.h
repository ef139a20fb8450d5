#pragma once
// What the FTP upload and the split-file mirror share: the server, login, passive mode and
// proxy from the settings, and the remote names they give their files.
#include <QDateTime>
#include <QString>

#include "net/transfer_request.h"

namespace vc {

class InterfaceTexts;
class SystemSettings;

// An upload request with the server settings filled in (`E_ftp_server` ... `CB_net_proxy`);
// the caller sets the local file and the remote name.
TransferRequest ftpUploadRequest(const SystemSettings &settings, int deadlineSeconds);
// The remote folder: `E_ftp_folder` ending with "/" ("/" when empty).
QString ftpFolder(const SystemSettings &settings);
// folder + the local name; in a .jpg name its first "TIMECODE" (any case) becomes the upload
// time "YYMMDD_HHMMSS".
QString ftpRemoteName(const QString &folder, const QString &localName, const QDateTime &uploadTime);
// The code of a failed FTP request for the log: 426 for a request past its deadline, else
// the server's refusal code or libcurl's error number.
int ftpErrorCode(const TransferResult &result);
// The log line of a failed FTP request: what went wrong and what to check (the proxy's
// address when the upload goes through one), then "FTP error, code N".
QString ftpFailureLine(const InterfaceTexts &texts, const SystemSettings &settings, const TransferResult &result);

// The session's proxy as the environment gives it (`ftp_proxy`, else `http_proxy`, in the
// forms "host:port" or "scheme://host:port/"): host and at most 10 characters of port.
// Empty when none is set.
struct ProxySetting {
    QString host;
    QString port;
};
ProxySetting proxySetting();

}  // namespace vc
