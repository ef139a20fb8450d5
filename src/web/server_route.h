#pragma once
// The web console's routes: what a feature adds to the console (a method, a path pattern,
// the least role that may call it and the handler), what a handler is given (the request,
// checked and with its user) and how it answers (a reply that may be given at once or later,
// or a stream that goes on until the client leaves). docs/WEB.md shows how to add one.
//
// Everything here lives on the console's own thread "web:http": handlers run there, replies
// and streams are written there. A handler never touches the station's main-thread objects;
// it reads the published snapshot and asks the main thread by queued calls (server_context.h).
#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <vector>



namespace vc {

// Who may call a route: anyone (the login form, the static files), a logged-in user of
// either role, or an admin. Ordered: a role may call what a lower one may.
enum class WebRole { None = 0, Viewer = 1, Admin = 2 };

QString webRoleName(WebRole role);             // "none", "viewer", "admin"
WebRole webRoleFromName(const QString &name);  // None for anything else

// The socket property a streaming reply sets: its connection is watched as a stream (server_listener.h).
inline constexpr const char *kStreamingProperty = "vcStreaming";

using WebHeaders = QList<QPair<QByteArray, QByteArray>>;

struct WebRequest {
    QByteArray method;         // "GET" (HEAD is answered as a GET without its body) or "POST"
    QString path;              // percent-decoded, checked: no "..", no "//", no encoded slash
    QUrlQuery query;
    WebHeaders headers;
    QByteArray body;           // at most the connection's request cap
    QHostAddress peer;
    QStringList captures;      // the route pattern's groups, in order
    QString user;              // the session's user; empty on a route for anyone without one
    WebRole role = WebRole::None;
    QByteArray csrf;           // the session's CSRF token, to put into forms (server_page.h)

    QByteArray header(const QByteArray &name) const;  // case-insensitive; empty when absent
    // The body of an application/x-www-form-urlencoded POST, fully decoded.
    QUrlQuery form() const;
    // The capture `i` as a number, or `fallback` when it is no number.
    int captureNumber(int i, int fallback = -1) const;
    // Whether the client asked for JSON (an /api/ path): it gets status codes, not pages.
    bool wantsJson() const { return path.startsWith(QLatin1String("/api/")); }
};

class WebStream;

// One answer to one request. Any of the send calls answers it; a second one is ignored. The
// handler may keep the shared pointer and answer later (after an answer from the main thread
// or a pool job), on the web thread. A reply dropped without an answer answers 500, so no
// client waits for ever on a forgotten request. When the client has left, sending does
// nothing (`clientGone`).
class WebReply {
public:
    WebReply(QTcpSocket *socket, bool headOnly, bool closeAfter);
    ~WebReply();
    WebReply(const WebReply &) = delete;
    WebReply &operator=(const WebReply &) = delete;

    // A header for the answer about to be sent (a cookie, a Location).
    void addHeader(const QByteArray &name, const QByteArray &value);

    void send(int status, const QByteArray &contentType, const QByteArray &body);
    void html(const QString &page, int status = 200);
    void json(const QJsonDocument &document, int status = 200);
    // A short plain-text answer (errors of the API): {"error": message} for JSON clients.
    void error(int status, const QString &message, bool asJson);
    // 303 See Other to a path of this console (never to another host).
    void redirect(const QString &location);
    // A response without an end (MJPEG, fragmented MP4): the status line and headers now,
    // the body as `WebStream::write` calls until the client leaves. The stream belongs to
    // the connection and is deleted with it; keep it in a QPointer.
    WebStream *stream(const QByteArray &contentType);

    bool answered() const { return answered_; }
    bool clientGone() const;
    QTcpSocket *socket() const { return socket_; }

private:
    void writeHead(int status, const QByteArray &contentType, qint64 length);

    QPointer<QTcpSocket> socket_;
    QThread *thread_;  // the connection's thread: the only one that may write to it
    WebHeaders extra_;
    bool headOnly_ = false, closeAfter_ = false, answered_ = false;
};

using WebReplyPtr = std::shared_ptr<WebReply>;

// The body of a never-ending response. Lives on the web thread as a child of its connection:
// when the client leaves, the connection and the stream are deleted (`destroyed`, after
// `closed`). Producers on other threads post their chunks to the web thread (server_context.h,
// `onWebThread`) and write them there.
class WebStream : public QObject {
    Q_OBJECT
public:
    // The bytes a stream may have waiting in its socket; a write beyond it is dropped (a
    // viewer that does not keep up skips pictures instead of growing the station's memory).
    static constexpr qint64 kMaxBacklog = 2 * 1024 * 1024;

    explicit WebStream(QTcpSocket *socket);
    // Writes `chunk` unless the client has left or is `kMaxBacklog` behind; false then.
    bool write(const QByteArray &chunk);
    // Bytes written but not yet sent: 0 means the client keeps up.
    qint64 backlog() const;

signals:
    // The client left; the stream is deleted right after.
    void closed();

private:
    QTcpSocket *socket_;
};

using WebHandler = std::function<void(const WebRequest &, const WebReplyPtr &)>;

struct WebRoute {
    QByteArray method;           // "GET" or "POST"
    QRegularExpression pattern;  // matched against the whole checked path
    WebRole minimum = WebRole::Viewer;
    WebHandler handler;
};

// The console's route table. Filled on the main thread before the server starts, read only
// afterwards (on the web thread), so it needs no lock.
class WebRoutes {
public:
    // `pattern` is a regular expression for the whole path, anchored here: "/live/(\\d{1,2})\\.mjpg".
    void add(const QByteArray &method, const QString &pattern, WebRole minimum, WebHandler handler);
    void get(const QString &pattern, WebRole minimum, WebHandler handler) { add("GET", pattern, minimum, std::move(handler)); }
    void post(const QString &pattern, WebRole minimum, WebHandler handler) { add("POST", pattern, minimum, std::move(handler)); }

    struct Match {
        const WebRoute *route = nullptr;
        QStringList captures;
        bool otherMethod = false;  // the path has a route, for another method only
    };
    Match find(const QByteArray &method, const QString &path) const;

private:
    std::vector<WebRoute> routes_;
};

// The request's path made safe to match, or empty when it is refused: a path that is no
// absolute path, holds a "." or ".." segment, an empty segment ("//"), a backslash, a NUL or
// control character, or a slash spelt as %2F, after percent-decoding.
QString checkedWebPath(const QByteArray &rawPath);

}  // namespace vc
