// Remote control by mail against a real POP3 server (dovecot): which mails command, the
// order they are obeyed in, what is deleted and what stays, and the reply file.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "remote/every_code.h"
#include "remote/mail_commands.h"
#include "support/dovecot_server.h"
#include "support/failure_line.h"
#include "remote/recording_sink.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"
#include "support/wait.h"

namespace vc {
namespace {

using testing::waitUntil;

// Each case gives a raw header block and the From and Subject it must yield. A continuation line
// that begins with a space or tab is joined with only its line break removed, so "code;\r\n
// REC_START[1];" becomes "code; REC_START[1];". Names match in any case, the first Subject beats a
// later one, X-Subject is a different header, and nothing after the blank line is read.
TEST(MailHeaders, FoldedLinesAreUnfoldedAndNamesTakeAnyCase) {
    struct Case {
        QByteArray block;
        QString from, subject;
    };
    const Case cases[] = {
        {"From: a@example.org\r\nSubject: code;MAIL[0];\r\n\r\n", "a@example.org", "code;MAIL[0];"},
        {"subject: code;\r\n REC_START[1];\r\nFROM: Boss\r\n <boss@example.org>\r\n", "Boss <boss@example.org>",
         "code; REC_START[1];"},
        {"Subject: one\r\n\tand two\r\nSubject: later\r\n", "", "one\tand two"},
        {"Received: x\r\n from y\r\nX-Subject: not this\r\n", "", ""},
        {"From: a\r\n\r\nSubject: in the body\r\n", "a", ""},
    };
    for (const Case &c : cases) {
        const MailHeaders h = parseMailHeaders(c.block);
        EXPECT_EQ(h.from, c.from) << c.block.constData();
        EXPECT_EQ(h.subject, c.subject) << c.block.constData();
    }
}

TEST(MailHeaders, CommandMailRule) {
    struct Case {
        const char *from, *subject, *code;
        bool fromRequired;
        const char *procFrom;
        bool command;
    };
    const Case cases[] = {
        {"a", "k3y;MAIL[0];", "k3y", false, "", true},
        {"a", "k3y MAIL[0];", "k3y", false, "", false},          // the code must be followed by ";"
        {"a", "K3Y;MAIL[0];", "k3y", false, "", false},          // letter case counts
        {"a", "re: x;y", "", false, "", false},                  // no code: nothing commands
        {"boss@example.org", "k3y;", "k3y", true, "boss@", true},
        {"eve@example.org", "k3y;", "k3y", true, "boss@", false},
        {"boss@example.org", "k3y;", "k3y", true, "", false},    // an empty sender filter admits nobody
        {"a", " k3y ;MAIL[0];", "k3y", false, "", true},         // the first token, trimmed
        {"a", "Re: k3y;MAIL[0];", "k3y", false, "", false},      // the code only in its place
        {"a", "MAIL[0];k3y;", "k3y", false, "", false},
        {"a", "xk3y;MAIL[0];", "k3y", false, "", false},         // nor inside a longer token
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCommandMail({0, c.from, c.subject}, c.code, c.fromRequired, c.procFrom), c.command)
            << c.from << " / " << c.subject;
}

// A subject holding every possible four-digit code still does not command with code 4711, whether
// the codes come as one long digit run or as 10,000 separate tokens. Only a first token equal to
// the whole code counts, and the last check shows that 4711 in its place is accepted.
TEST(MailHeaders, ASubjectHoldingEveryFourDigitCodeIsNoCommand) {
    for (const QString &subject : {testing::everyFourDigitCodeAsOneString() + ";SYSTEM_STATUS;",
                                   "SYSTEM_STATUS;" + testing::everyFourDigitCodeAsTokens()})
        EXPECT_FALSE(isCommandMail({0, "a", subject}, "4711", false, ""));
    EXPECT_TRUE(isCommandMail({0, "a", "4711;SYSTEM_STATUS;"}, "4711", false, ""));
}

// Wrong codes slow their mailbox down: three are looked at, then the mailbox waits a
// minute more for each, a mail counts once however often it is seen, a right code forgives.
TEST(MailGuard, WrongCodesMakeTheirMailboxWait) {
    MailGuard guard;
    using namespace std::chrono_literals;
    const auto t0 = MailGuard::Clock::now();
    const auto guess = [](int n) { return MailHeaders{n, "Eve <EVE@example.net>", QString::number(n) + ";REPORT;"}; };
    // A mailbox is the address inside the angle brackets, in lower case, so differently written
    // senders share one count.
    EXPECT_EQ(MailGuard::mailboxOf("Eve <EVE@example.net>"), "eve@example.net");

    // The first MailHeaders field tells mails apart, so guess(1) seen twice counts once. After
    // guess(1) and guess(2) the mailbox has two failures and is not yet held.
    EXPECT_TRUE(guard.failed(guess(1), t0).report) << "the first failure is logged";
    EXPECT_FALSE(guard.failed(guess(1), t0 + 1s).report) << "the same mail seen again is not counted";
    EXPECT_FALSE(guard.failed(guess(2), t0 + 1s).report) << "one line per mailbox per minute";
    EXPECT_FALSE(guard.waiting("eve@example.net", t0 + 1s));
    // The comma operator drops the third failure's refusal and keeps the fourth's. The fourth
    // failure at t0+2s brings a 60 s wait, so the mailbox is held at t0+61s and free again at
    // t0+63s.
    const PeerGuard::Refusal fourth = (guard.failed(guess(3), t0 + 2s), guard.failed(guess(4), t0 + 2s));
    EXPECT_EQ(fourth.delay, std::chrono::milliseconds(60s));
    EXPECT_TRUE(guard.waiting("eve@example.net", t0 + 61s));
    EXPECT_FALSE(guard.waiting("eve@example.net", t0 + 63s));
    EXPECT_FALSE(guard.waiting("boss@example.org", t0 + 3s)) << "other mailboxes are not held up";
    // At t0+70s more than a minute has passed since the line reported at t0, so the fifth failure
    // is reported again. It covers the four failures since then (2 to 5), and its wait has grown
    // by one more minute to 120 s.
    const PeerGuard::Refusal later = guard.failed(guess(5), t0 + 70s);
    EXPECT_TRUE(later.report);
    EXPECT_EQ(later.failuresSinceReport, 4);
    EXPECT_EQ(later.delay, std::chrono::milliseconds(120s));

    EXPECT_FALSE(guard.failed(MailHeaders{9, "eve@example.net", "lunch at noon"}, t0 + 70s).report)
        << "a subject without \";\" is an ordinary mail";
    // A mail with the right code clears the mailbox's wait at once.
    guard.succeeded("eve@example.net");
    EXPECT_FALSE(guard.waiting("eve@example.net", t0 + 71s));
}

TEST(MailHeaders, RepliesAreAddedToAWaitingReplyFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("email/feedback.cmd");
    // The email folder does not exist yet in the fresh temporary directory, so appendFeedback has
    // to make it. Each reply is written as given and followed by "\r\n", so one already ending in
    // "\n" ends in "\n\r\n", and a second call appends rather than replaces.
    ASSERT_TRUE(appendFeedback(file, "COMMAND OK: MAIL[0]\n"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("COMMAND OK: MAIL[0]\n\r\n"));
    f.close();
    ASSERT_TRUE(appendFeedback(file, "INVALID COMMAND!"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("COMMAND OK: MAIL[0]\n\r\nINVALID COMMAND!\r\n"));
}

class MailCommandsTest : public ::testing::Test {
protected:
    // The settings point the mail check at the local test server with that server's port and
    // password, and set the code to k3y. The interface texts are loaded so expected log lines can
    // be built from the same messages.
    void SetUp() override {
        ASSERT_TRUE(server.why.isEmpty()) << server.why.toStdString();
        ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
        settings.list().setText(QStringLiteral("CB_pop_enable=True\r\nE_pop=127.0.0.1\r\nE_pop_port=%1\r\n"
                                               "E_pop_user=station\r\nE_pop_pass=%2\r\nE_auth_code=k3y\r\n"
                                               "CB_mail_log=True\r\n")
                                    .arg(server.port)
                                    .arg(server.password));
    }
    // Built on first use rather than in SetUp, so it comes after any settings a test changes
    // first. The command callback records each obeyed subject and returns a reply naming it, which
    // the tests look for in the feedback file.
    MailCommands &mail() {
        if (!mail_)
            mail_ = std::make_unique<MailCommands>(settings, texts, sink, feedback, [this](const QString &subject) {
                subjects << subject;
                return QStringLiteral("reply to ") + subject;
            });
        return *mail_;
    }
    // One whole check; its error code.
    int check() {
        int result = -1;
        // The connection is dropped after each check because the lambda refers to the local
        // result, which is gone once check returns. Here -1 marks no answer yet, and -2 marks a
        // check that did not finish within 20 seconds.
        auto c = QObject::connect(&mail(), &MailCommands::checkFinished, [&](int e) { result = e; });
        mail().checkMail();
        const bool ended = waitUntil([&] { return result != -1; }, 20000);
        QObject::disconnect(c);
        return ended ? result : -2;
    }
    QString popAddress() const { return QStringLiteral("127.0.0.1:%1").arg(server.port); }
    QByteArray feedbackText() const {
        QFile f(feedback);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testing::DovecotServer server;
    QTemporaryDir cache;
    // Initialised from cache, which works only because cache is declared above it and so is built
    // first.
    QString feedback = cache.filePath("email/feedback.cmd");
    SystemSettings settings;
    InterfaceTexts texts;
    testing::RecordingSink sink;
    QStringList subjects;
    // Declared last so it is destroyed first, before the settings, texts and sink it was given.
    std::unique_ptr<MailCommands> mail_;
};

// Mails 1 and 3 begin with the code, so they are obeyed and deleted, the higher number first. Mail
// 3's folded subject keeps both spaces of its continuation line, giving "k3y;  MAIL[1];". The
// friend's mail has a ";" but no code, so it stays and counts as one failed try.
TEST_F(MailCommandsTest, CommandMailsAreObeyedNewestFirstAndDeletedOthersStay) {
    server.deliver(1, "From: boss@example.org\r\nSubject: k3y;REC_START[0];\r\n");
    server.deliver(2, "From: friend@example.org\r\nSubject: lunch; at noon\r\n");
    server.deliver(3, "From: boss@example.org\r\nSubject: k3y;\r\n  MAIL[1];\r\n");
    ASSERT_EQ(check(), 0) << server.log().toStdString();
    EXPECT_EQ(subjects, QStringList({"k3y;  MAIL[1];", "k3y;REC_START[0];"}));
    const QStringList left = server.mails();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].contains("lunch; at noon"));
    EXPECT_EQ(feedbackText(), QByteArray("reply to k3y;  MAIL[1];\r\nreply to k3y;REC_START[0];\r\n"))
        << "both replies wait for the mail sender, newest first";
    // The last reply is that of mail 1, the last one obeyed.
    EXPECT_EQ(mail().lastReply(), QStringLiteral("reply to k3y;REC_START[0];"));
    // Every mail looked at had its sender logged, newest first.
    const QString from = texts.msg("log_mail_log1");
    // A ";" in a subject that does not begin with the code is a failed try of its mailbox.
    const QString failed = texts.msg("log_remote_login_fail") + "friend@example.org (1)";
    EXPECT_EQ(sink.lines, QStringList({from + "boss@example.org", from + "friend@example.org", failed,
                                       from + "boss@example.org"}));

    // The next check finds only the foreign mail and obeys nothing again.
    subjects.clear();
    ASSERT_EQ(check(), 0);
    EXPECT_TRUE(subjects.isEmpty());
    EXPECT_EQ(server.mails().size(), 1);
    EXPECT_EQ(sink.lines.filter(texts.msg("log_remote_login_fail")), QStringList{failed}) << "a mail counts once";
}

TEST_F(MailCommandsTest, SenderFilterLeavesOtherSendersMailsAlone) {
    settings.setValue("CB_proc_from", "True");
    settings.setValue("E_proc_from", "boss@example.org");
    server.deliver(1, "From: Boss <boss@example.org>\r\nSubject: k3y;CAM_ARM[0];\r\n");
    server.deliver(2, "From: eve@example.net\r\nSubject: k3y;CAM_DISARM[0];\r\n");
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(subjects, QStringList({"k3y;CAM_ARM[0];"}));
    const QStringList left = server.mails();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].contains("eve@example.net"));
}

// With an empty code the subject's first token is empty too, yet nothing is obeyed and the mail is
// left on the server.
TEST_F(MailCommandsTest, EmptyCodeCommandsNothing) {
    settings.setValue("E_auth_code", "");
    server.deliver(1, "From: a@example.org\r\nSubject: ;REC_START[0];\r\n");
    ASSERT_EQ(check(), 0);
    EXPECT_TRUE(subjects.isEmpty());
    EXPECT_EQ(server.mails().size(), 1);
}

TEST_F(MailCommandsTest, EmptyMailboxAndAWrongPassword) {
    ASSERT_EQ(check(), 0) << "an empty mailbox: in and out";
    EXPECT_TRUE(sink.lines.isEmpty());
    settings.setValue("E_pop_pass", "wrong");
    server.deliver(1, "From: a@example.org\r\nSubject: k3y;REC_START[0];\r\n");
    // The wrong password must end the check with a positive error code. That code is logged in a
    // single failure line with the server's address, and the mail stays where it is.
    const int error = check();
    EXPECT_GT(error, 0);
    EXPECT_TRUE(subjects.isEmpty());
    EXPECT_EQ(sink.lines, QStringList({vc::testing::failureLineText(texts.msg("net_fail_login"), popAddress(),
                                                                     texts.msg("lang_mail_err") + QString::number(error))}));
    EXPECT_FALSE(sink.lines.join(' ').contains("wrong"));
    EXPECT_EQ(server.mails().size(), 1);
}

TEST_F(MailCommandsTest, TimerChecksOnlyWhenMailControlIsOn) {
    server.deliver(1, "From: a@example.org\r\nSubject: k3y;REPORT;\r\n");
    settings.setValue("CB_pop_enable", "False");
    // pollTick starts a check only while CB_pop_enable is True and reads it at each tick, so
    // switching it back on is enough without rebuilding MailCommands.
    mail().pollTick();
    EXPECT_FALSE(mail().isChecking());
    settings.setValue("CB_pop_enable", "True");
    mail().pollTick();
    EXPECT_TRUE(mail().isChecking());
    mail().checkMail();  // a check under way is not started twice
    ASSERT_TRUE(waitUntil([&] { return !mail().isChecking(); }, 20000));
    // There is one subject only, because the second checkMail during the running check did not
    // obey the mail again.
    EXPECT_EQ(subjects, QStringList({"k3y;REPORT;"}));
}

// The server runs in its TLS mode. Without CB_pop_selfsigned its certificate is refused before any
// login. With the switch the login goes through, and the server's log shows it under TLS.
TEST(MailCommandsTls, StlsIsUsedAndASelfSignedCertificateNeedsTheSwitch) {
    testing::DovecotServer server(true);
    ASSERT_TRUE(server.why.isEmpty()) << server.why.toStdString();
    server.deliver(1, "From: a@example.org\r\nSubject: k3y;REPORT;\r\n");
    InterfaceTexts texts;
    SystemSettings settings;
    settings.list().setText(QStringLiteral("CB_pop_enable=True\r\nE_pop=127.0.0.1\r\nE_pop_port=%1\r\n"
                                           "E_pop_user=station\r\nE_pop_pass=%2\r\nE_auth_code=k3y\r\n")
                                .arg(server.port)
                                .arg(server.password));
    testing::RecordingSink sink;
    QTemporaryDir cache;
    int obeyed = 0;
    MailCommands mail(settings, texts, sink, cache.filePath("feedback.cmd"), [&](const QString &) {
        ++obeyed;
        return QStringLiteral("ok");
    });
    auto check = [&] {
        int error = -1;
        auto c = QObject::connect(&mail, &MailCommands::checkFinished, [&](int e) { error = e; });
        mail.checkMail();
        waitUntil([&] { return error != -1; }, 20000);
        QObject::disconnect(c);
        return error;
    };
    EXPECT_GT(check(), 0) << "an unknown certificate is refused";
    EXPECT_EQ(obeyed, 0);
    EXPECT_FALSE(server.log().contains("Login: user=<station>"));
    settings.setValue("CB_pop_selfsigned", "True");
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(obeyed, 1);
    EXPECT_TRUE(server.log().contains(QRegularExpression("Login: user=<station>.*TLS"))) << server.log().toStdString();
}

// A POP3 server of the test's own that refuses the second deletion.
class RefusingPop3 : public QObject {
public:
    // Listens on a free local port. Each complete line is answered as it arrives, and a partial
    // line waits for the next readyRead.
    RefusingPop3() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *c = server.nextPendingConnection();
            c->write("+OK ready\r\n");
            connect(c, &QTcpSocket::readyRead, this, [this, c] {
                while (c->canReadLine()) answer(c, c->readLine().trimmed());
            });
        });
    }
    void answer(QTcpSocket *c, const QByteArray &line) {
        // The password line is recorded as plain PASS, so the expected list holds no secret.
        commands << (line.startsWith("PASS") ? QByteArray("PASS") : line);
        // STAT reports two mails and every TOP gets the same command headers, so both mails are
        // commands. Only DELE 1 is refused, and any other command gets a plain +OK.
        if (line == "CAPA") c->write("+OK\r\nUSER\r\nTOP\r\n.\r\n");
        else if (line == "STAT") c->write("+OK 2 200\r\n");
        else if (line.startsWith("TOP")) c->write("+OK\r\nFrom: a@example.org\r\nSubject: k3y;MAIL[0];\r\n.\r\n");
        else if (line == "DELE 1") c->write("-ERR gone\r\n");
        else if (line == "QUIT") {
            c->write("+OK bye\r\n");
            c->disconnectFromHost();
        } else c->write("+OK\r\n");
    }
    QTcpServer server;
    QList<QByteArray> commands;
};

// Both mails are obeyed and deleted newest first, and QUIT is still sent after the refused DELE 1.
// The check ends with kRefused, and one failure line names the server's address and that code.
TEST(MailCommandsQuit, AnErrorAfterADeletionStillEndsWithQuit) {
    RefusingPop3 pop;
    InterfaceTexts texts;
    ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
    SystemSettings settings;
    settings.list().setText(QStringLiteral("CB_pop_enable=True\r\nE_pop=127.0.0.1\r\nE_pop_port=%1\r\n"
                                           "E_pop_user=station\r\nE_pop_pass=secret\r\nE_auth_code=k3y\r\n")
                                .arg(pop.server.serverPort()));
    testing::RecordingSink sink;
    QTemporaryDir cache;
    int obeyed = 0;
    MailCommands mail(settings, texts, sink, cache.filePath("feedback.cmd"), [&](const QString &) {
        ++obeyed;
        return QStringLiteral("ok");
    });
    int error = -1;
    QObject::connect(&mail, &MailCommands::checkFinished, [&](int e) { error = e; });
    mail.checkMail();
    ASSERT_TRUE(waitUntil([&] { return error != -1; }, 20000));
    EXPECT_EQ(obeyed, 2);
    const QList<QByteArray> expected = {"CAPA", "USER station", "PASS", "STAT", "TOP 2 0", "TOP 1 0", "DELE 2", "DELE 1", "QUIT"};
    EXPECT_EQ(pop.commands, expected) << "QUIT commits the first deletion despite the refused second";
    EXPECT_EQ(error, Pop3Session::kRefused);
    EXPECT_EQ(sink.lines, QStringList({vc::testing::failureLineText(texts.msg("net_fail_refused"),
                                                                     QStringLiteral("127.0.0.1:%1").arg(pop.server.serverPort()),
                                                                     texts.msg("lang_mail_err") +
                                                                         QString::number(Pop3Session::kRefused))}));
    for (const QString &l : sink.lines) EXPECT_FALSE(l.contains("secret"));
}

}  // namespace
}  // namespace vc
