/*
 * Turns a finished transfer into a kind of failure and a sentence for the operator.
 * transferFailure checks in order: the local file flag, then the time-out, then a server refusal
 * (reply code 400 or more) sorted by stage and last command. Only after those does it fall back to
 * libcurl's code through transferFailureOfCurlCode. transferFailureText picks a language key by
 * kind and fills %1 with the "host:port" from serverAddress and %2 with a detail. failureLine
 * appends a code in brackets for the log.
 */
#include "net/transfer_failure.h"

#include <curl/curl.h>

#include "net/transfer_url.h"
#include "settings/interface_texts.h"

namespace vc {

// Groups libcurl's codes by what the operator has to check; any code not listed, CURLE_OK
// included, gives Other.
TransferFailure transferFailureOfCurlCode(int curlCode) {
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return TransferFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT: return TransferFailure::ConnectRefused;
    case CURLE_OPERATION_TIMEDOUT: return TransferFailure::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return TransferFailure::SecureConnection;
    case CURLE_LOGIN_DENIED: return TransferFailure::LoginRefused;
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED: return TransferFailure::UploadRefused;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return TransferFailure::ConnectionLost;
    case CURLE_READ_ERROR: return TransferFailure::FileUnreadable;
    default: return TransferFailure::Other;
    }
}

TransferFailure transferFailure(const TransferResult &r) {
    // Checked first, since no server was asked and neither reply code nor libcurl code tells
    // anything about the file.
    if (r.localFileMissing) return TransferFailure::FileUnreadable;
    // A time-out is reported as such even when a reply code of 400 or more was also recorded.
    if (r.timedOut) return TransferFailure::TimedOut;
    if (r.replyCode >= 400) {
        // The server said no: to which command decides what the operator has to check.
        if (r.stage == TransferStage::Login || r.curlCode == CURLE_LOGIN_DENIED) return TransferFailure::LoginRefused;
        // Example: reply 550 after "RCPT", outside the Login stage and without CURLE_LOGIN_DENIED,
        // gives RecipientRefused.
        if (r.lastCommand == QLatin1String("MAIL")) return TransferFailure::SenderRefused;
        if (r.lastCommand == QLatin1String("RCPT")) return TransferFailure::RecipientRefused;
        if (r.lastCommand == QLatin1String("STOR")) return TransferFailure::UploadRefused;
        return TransferFailure::Refused;
    }
    // Below 400 the server refused nothing, so libcurl's code alone decides.
    return transferFailureOfCurlCode(r.curlCode);
}

QString serverAddress(Protocol protocol, const ServerAccount &server) {
    // A port of 0 or less means the customary one: an SMTP account with port 0 gives "host:25";
    // the host is trimmed.
    const int port = server.port > 0 ? server.port : defaultPort(protocol);
    return server.host.trimmed() + u':' + QString::number(port);
}

QString transferFailureText(const InterfaceTexts &texts, TransferFailure failure, const QString &address,
                            const QString &detail) {
    // Other keeps this key; each other kind replaces it in the switch.
    const char *key = "net_fail_other";
    switch (failure) {
    case TransferFailure::HostNotFound: key = "net_fail_host"; break;
    case TransferFailure::ConnectRefused: key = "net_fail_connect"; break;
    case TransferFailure::TimedOut: key = "net_fail_timeout"; break;
    case TransferFailure::SecureConnection: key = "net_fail_tls"; break;
    case TransferFailure::LoginRefused: key = "net_fail_login"; break;
    case TransferFailure::SenderRefused: key = "net_fail_sender"; break;
    case TransferFailure::RecipientRefused: key = "net_fail_recipient"; break;
    case TransferFailure::UploadRefused: key = "net_fail_upload"; break;
    case TransferFailure::Refused: key = "net_fail_refused"; break;
    case TransferFailure::ConnectionLost: key = "net_fail_lost"; break;
    case TransferFailure::FileUnreadable: key = "net_fail_file"; break;
    case TransferFailure::Other: break;
    }
    QString text = texts.msg(QLatin1String(key));
    // A language file without the key still says where and what: never an empty line.
    if (text.isEmpty()) text = QStringLiteral("%1: %2");
    // Replaces every %1 first, then every %2; a text holding neither comes back unchanged.
    return text.replace(QLatin1String("%1"), address).replace(QLatin1String("%2"), detail);
}

QString transferFailureText(const InterfaceTexts &texts, const TransferResult &result, Protocol protocol,
                            const ServerAccount &server) {
    // The detail here is libcurl's own error text.
    return transferFailureText(texts, transferFailure(result), serverAddress(protocol, server), result.curlError);
}

QString failureLine(const QString &sentence, const QString &code) {
    // The code is trimmed: ("Failed.", " 7 ") gives "Failed. (7)".
    return sentence + QStringLiteral(" (") + code.trimmed() + u')';
}

}  // namespace vc
