/*
 * Builds the ONVIF requests as UTF-8 bytes from fixed XML templates. discoveryProbe fills in only
 * the message id. soapRequest wraps a caller-built body and, when a user is given, adds a
 * WS-Security header whose password field is passwordDigest of the token's nonce, creation time
 * and password. The user name and message id are escaped, but the body is inserted as it is.
 */
#include "net/onvif_soap.h"

#include <QCryptographicHash>

namespace vc {

namespace {

// toHtmlEscaped turns <, >, & and " into entities, so an inserted value cannot close or open an
// element.
QString escaped(const QString &text) { return text.toHtmlEscaped(); }

}  // namespace

// The digest covers the raw nonce bytes followed by the creation time exactly as written. A device
// recomputes it from the Created text, so any change in that format breaks the login.
QByteArray passwordDigest(const QByteArray &nonce, const QString &created, const QString &password) {
    return QCryptographicHash::hash(nonce + created.toUtf8() + password.toUtf8(), QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray discoveryProbe(const QString &messageId) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
               "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
               "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
               "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
               "<s:Header><a:MessageID>%1</a:MessageID>"
               "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
               "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action></s:Header>"
               "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body></s:Envelope>")
        .arg(escaped(messageId))
        .toUtf8();
}

QByteArray soapRequest(const QString &body, const UsernameToken &token) {
    QString header;
    if (!token.user.isEmpty()) {
        // The same string is used both for the digest and for wsu:Created, so the two always
        // agree. The format is UTC with milliseconds, for example "2000-01-01T00:00:00.000Z".
        const QString created = token.created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        header = QStringLiteral(
                     "<wsse:Security s:mustUnderstand=\"1\" "
                     "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
                     "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
                     "<wsse:UsernameToken><wsse:Username>%1</wsse:Username>"
                     "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
                     "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">%2</wsse:Password>"
                     "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
                     "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">%3</wsse:Nonce>"
                     "<wsu:Created>%4</wsu:Created></wsse:UsernameToken></wsse:Security>")
                     .arg(escaped(token.user),
                          QString::fromLatin1(passwordDigest(token.nonce, created, token.password)),
                          QString::fromLatin1(token.nonce.toBase64()), created);
    }
    // An empty header gives an empty s:Header element, which is how unsigned requests are sent.
    // The body must already be well-formed XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
                          "<s:Header>%1</s:Header><s:Body>%2</s:Body></s:Envelope>")
        .arg(header, body)
        .toUtf8();
}

}  // namespace vc
