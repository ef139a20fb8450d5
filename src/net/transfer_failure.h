#pragma once
// A failed transfer in the operator's words: what went wrong and what to check ("Could not
// connect to mail.example.org:25: connection refused. Check the server name, ..."), from
// libcurl's code, the server's reply code and the command the client had sent last. The
// texts come from the language file (keys net_fail_*).
#include <QString>

#include "net/transfer_request.h"

namespace vc {

class InterfaceTexts;

enum class TransferFailure {
    HostNotFound,      // the name does not resolve
    ConnectRefused,    // nothing listens on the port, or a firewall says no
    TimedOut,          // no answer within the deadline
    SecureConnection,  // TLS: handshake, certificate, or TLS demanded and not offered
    LoginRefused,      // user name or password
    SenderRefused,     // MAIL FROM
    RecipientRefused,  // RCPT TO
    UploadRefused,     // STOR, or the folder is not writable
    Refused,           // any other refusal by the server
    ConnectionLost,    // the connection broke off without a reply
    FileUnreadable,    // a file to send could not be opened; no server was asked
    Other,             // libcurl's own words say the rest
};

TransferFailure transferFailure(const TransferResult &result);
// When only libcurl's code is known (the POP3 command check).
TransferFailure transferFailureOfCurlCode(int curlCode);

// "host:port", the customary port of the protocol when the account names none.
QString serverAddress(Protocol protocol, const ServerAccount &server);

// The sentence for a failure; `detail` is libcurl's text or the file's name.
QString transferFailureText(const InterfaceTexts &texts, TransferFailure failure, const QString &address,
                            const QString &detail = QString());
// The same for a finished request.
QString transferFailureText(const InterfaceTexts &texts, const TransferResult &result, Protocol protocol,
                            const ServerAccount &server);

// The log line of a failure: the sentence first, the code for whoever follows it up after
// it in brackets ("... is running. (Mail server error, code 7 [0])").
QString failureLine(const QString &sentence, const QString &code);

}  // namespace vc
