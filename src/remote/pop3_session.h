#pragma once
// One POP3 session on one connection, for a worker thread (every call blocks until the
// server answered or its deadline passed). libcurl connects, switches to TLS when the
// server offers it (STLS; from the start on port 995) and logs in; the commands then go
// over that connection as lines: STAT and DELE with one-line answers, TOP n 0 for a
// message's headers only. quit() sends QUIT, which commits the deletions, also after a -ERR
// answer; the destructor quits a session that was not.
#include <QByteArray>
#include <QString>

typedef void CURL;

namespace vc {

struct Pop3Account {
    QString host;
    int port = 110;
    QString user;
    QString password;
    bool acceptSelfSigned = false;  // CB_pop_selfsigned: any certificate, any name
    int timeoutSeconds = 30;        // for each command, connecting and logging in included
};

// The From and Subject of a message's header block, folded lines unfolded first. Missing
// headers are empty.
struct MailHeaders {
    int number = 0;
    QString from;
    QString subject;
};
MailHeaders parseMailHeaders(const QByteArray &headerBlock);

// The message count of a STAT answer ("+OK <count> <octets>"); -1 when the answer is not one.
int messageCountOfStat(const QByteArray &answer);

class Pop3Session {
public:
    explicit Pop3Session(const Pop3Account &account);
    ~Pop3Session();  // QUIT and close
    Pop3Session(const Pop3Session &) = delete;
    Pop3Session &operator=(const Pop3Session &) = delete;

    // Each returns 0 or libcurl's error code (a refused login, a -ERR answer, a lost
    // connection). The first call connects and logs in.
    int stat(int *messageCount);
    int top(int number, QByteArray *headerBlock);
    int dele(int number);
    int quit();
    // The server's last status line ("+OK ..." or "-ERR ...").
    QByteArray lastAnswer() const { return lastAnswer_; }

    // Error codes beside libcurl's: the server answered -ERR, or something not POP3.
    static constexpr int kRefused = 1000;
    static constexpr int kGarbled = 1001;

private:
    int connect();
    int command(const QByteArray &line, QByteArray *multiLineBody);
    int sendAll(const QByteArray &bytes);
    int readLine(QByteArray *line);
    int waitFor(bool writable);

    Pop3Account account_;
    CURL *curl_ = nullptr;
    long socket_ = -1;
    bool connected_ = false, quitSent_ = false;
    QByteArray url_;
    QByteArray lastAnswer_;
    QByteArray received_;  // bytes read past the last line
    qint64 deadlineMs_ = 0;
};

}  // namespace vc
