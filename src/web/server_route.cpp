#include "web/server_route.h"

#include <QJsonObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

namespace vc {
namespace {

QByteArray reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Every answer of the console carries these: no script but the console's own files, no
// plugins, no framing by another page, no guessing of types, no address in a Referer. A
// video may play from a blob the page's script assembled (Media Source Extensions).
const WebHeaders &securityHeaders() {
    static const WebHeaders headers{
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; media-src 'self' blob:; "
         "object-src 'none'; "
         "base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        // Not no-referrer: with it a browser posts forms with "Origin: null", which the
        // origin check refuses; same-origin still tells other sites nothing.
        {"Referrer-Policy", "same-origin"},
        {"X-Frame-Options", "DENY"},
    };
    return headers;
}

}  // namespace

QString webRoleName(WebRole role) {
    switch (role) {
    case WebRole::Admin: return QStringLiteral("admin");
    case WebRole::Viewer: return QStringLiteral("viewer");
    case WebRole::None: break;
    }
    return QStringLiteral("none");
}

WebRole webRoleFromName(const QString &name) {
    if (name == QLatin1String("admin")) return WebRole::Admin;
    if (name == QLatin1String("viewer")) return WebRole::Viewer;
    return WebRole::None;
}

QByteArray WebRequest::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QUrlQuery WebRequest::form() const {
    // '+' is a space in a form; QUrlQuery leaves it alone.
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

int WebRequest::captureNumber(int i, int fallback) const {
    if (i < 0 || i >= captures.size()) return fallback;
    bool ok = false;
    const int n = captures[i].toInt(&ok);
    return ok ? n : fallback;
}

WebReply::WebReply(QTcpSocket *socket, bool headOnly, bool closeAfter)
    : socket_(socket), thread_(socket->thread()), headOnly_(headOnly), closeAfter_(closeAfter) {}

WebReply::~WebReply() {
    // Only the socket's own thread may write to it; a reply dropped elsewhere (an answer
    // that never came back because the console stopped) leaves the connection to close.
    if (!answered_ && thread_ == QThread::currentThread() && socket_)
        error(500, QStringLiteral("no answer"), false);
}

bool WebReply::clientGone() const {
    return !socket_ || socket_->state() != QAbstractSocket::ConnectedState;
}

void WebReply::addHeader(const QByteArray &name, const QByteArray &value) {
    extra_.append({name, value});
}

void WebReply::writeHead(int status, const QByteArray &contentType, qint64 length) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
    if (length >= 0) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &h : securityHeaders()) head += h.first + ": " + h.second + "\r\n";
    bool cacheSet = false;
    for (const auto &h : extra_) {
        head += h.first + ": " + h.second + "\r\n";
        cacheSet = cacheSet || h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
    }
    if (!cacheSet) head += "Cache-Control: no-store\r\n";
    if (closeAfter_ || length < 0) head += "Connection: close\r\n";
    head += "\r\n";
    socket_->write(head);
}

void WebReply::send(int status, const QByteArray &contentType, const QByteArray &body) {
    if (answered_) return;
    answered_ = true;
    if (clientGone()) return;
    writeHead(status, contentType, body.size());
    if (!headOnly_) socket_->write(body);
    if (closeAfter_) socket_->disconnectFromHost();
}

void WebReply::html(const QString &page, int status) {
    send(status, "text/html; charset=utf-8", page.toUtf8());
}

void WebReply::json(const QJsonDocument &document, int status) {
    send(status, "application/json", document.toJson(QJsonDocument::Compact));
}

void WebReply::error(int status, const QString &message, bool asJson) {
    if (asJson)
        json(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}), status);
    else
        send(status, "text/plain; charset=utf-8", message.toUtf8() + '\n');
}

void WebReply::redirect(const QString &location) {
    // Only a path of this console: an answer never sends a browser to another host.
    QString target = location;
    if (!target.startsWith(u'/') || target.startsWith(QLatin1String("//"))) target = QStringLiteral("/");
    addHeader("Location", QUrl(target).toEncoded());
    send(303, "text/plain; charset=utf-8", QByteArray());
}

WebStream *WebReply::stream(const QByteArray &contentType) {
    if (answered_) return nullptr;
    answered_ = true;
    if (clientGone()) return nullptr;
    socket_->setProperty(kStreamingProperty, true);
    writeHead(200, contentType, -1);
    if (headOnly_) {
        socket_->disconnectFromHost();
        return nullptr;
    }
    return new WebStream(socket_);
}

WebStream::WebStream(QTcpSocket *socket) : QObject(socket), socket_(socket) {
    connect(socket, &QTcpSocket::disconnected, this, &WebStream::closed);
    connect(socket, &QObject::destroyed, this, [this] { emit closed(); });
}

bool WebStream::write(const QByteArray &chunk) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return false;
    const qint64 waiting = backlog();
    if (waiting > 0 && waiting + chunk.size() > kMaxBacklog) return false;
    socket_->write(chunk);
    return true;
}

qint64 WebStream::backlog() const {
    // A TLS socket encrypts at once: what waits for the client is its encrypted bytes.
    if (auto *tls = qobject_cast<QSslSocket *>(socket_)) return tls->bytesToWrite() + tls->encryptedBytesToWrite();
    return socket_->bytesToWrite();
}

void WebRoutes::add(const QByteArray &method, const QString &pattern, WebRole minimum, WebHandler handler) {
    routes_.push_back(WebRoute{method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)), minimum,
                               std::move(handler)});
}

WebRoutes::Match WebRoutes::find(const QByteArray &method, const QString &path) const {
    Match found;
    const QByteArray asked = method == "HEAD" ? QByteArray("GET") : method;
    for (const WebRoute &r : routes_) {
        const QRegularExpressionMatch m = r.pattern.match(path);
        if (!m.hasMatch()) continue;
        if (r.method != asked) {
            found.otherMethod = true;
            continue;
        }
        found.route = &r;
        found.captures = m.capturedTexts().mid(1);
        found.otherMethod = false;
        return found;
    }
    return found;
}

QString checkedWebPath(const QByteArray &rawPath) {
    if (!rawPath.startsWith('/')) return {};
    // A slash spelt out would make two segments of one after decoding.
    if (rawPath.contains("%2f") || rawPath.contains("%2F") || rawPath.contains("%5c") || rawPath.contains("%5C"))
        return {};
    const QByteArray decoded = QByteArray::fromPercentEncoding(rawPath);
    const QString path = QString::fromUtf8(decoded);
    if (path.toUtf8() != decoded) return {};  // not UTF-8
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\') return {};
    if (path == QLatin1String("/")) return path;
    const QStringList segments = path.mid(1).split(u'/');
    for (int i = 0; i < segments.size(); ++i) {
        const QString &s = segments[i];
        if (s == QLatin1String(".") || s == QLatin1String("..")) return {};
        if (s.isEmpty() && i + 1 < segments.size()) return {};  // "//" inside; a last "/" is fine
    }
    return path;
}

}  // namespace vc
