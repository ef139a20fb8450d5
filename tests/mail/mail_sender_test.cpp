#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/program_folders.h"
#include "eventlog/event_log.h"
#include "mail/alarm_mail_text.h"
#include "mail/mail_page_rules.h"
#include "mail/mail_rate.h"
#include "mail/mail_sender.h"
#include "settings/interface_texts.h"
#include "settings/system_settings.h"
#include "support/dovecot_server.h"
#include "support/failure_line.h"
#include "support/net_servers.h"
#include "support/wait.h"

using vc::testing::NetServer;
using vc::testing::receivedMails;
using vc::testing::waitUntil;

namespace {

class MailSenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(folders.emailCache());
        ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
        log.open(dir.filePath(QStringLiteral("Log.db")));
        QObject::connect(&log, &vc::EventLog::lineLogged, [this](const vc::LogLine &l) {
            lines << l.text;
            if (!l.protocol) shownLines << l.text;
        });
        QObject::connect(&sender, &vc::MailSender::mailSettled, [this](bool delivered) {
            ++settled;
            lastDelivered = delivered;
        });
        sender.setDeadlineSeconds(2);
        set("E_smtp", "127.0.0.1");
        set("E_mail_from", "station@cam.example.org");
        set("E_mail_to", "operator@example.org");
        set("E_email_size", "5000");
        ASSERT_TRUE(mails.isValid());
    }
    void set(const char *key, const QString &value) { settings.setValue(QLatin1String(key), value); }
    bool startServer(const QStringList &extra = {}) {
        if (!smtp.start(QStringList{QStringLiteral("smtp"), mails.path()} + extra)) return false;
        set("E_smtp_port", QString::number(smtp.port));
        return true;
    }
    QString outbox(const QString &name = QString()) const { return folders.emailCache() + name; }
    void put(const QString &name, const QByteArray &content) {
        QFile f(outbox(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QStringList outboxFiles() const { return QDir(outbox()).entryList(QDir::Files, QDir::Name); }
    // One tick, and its mail dealt with.
    void tick() {
        const int before = settled;
        sender.sendTick();
        ASSERT_TRUE(waitUntil([&] { return settled > before; }, 15000));
    }
    QString msg(const char *key) const { return texts.msg(QLatin1String(key)); }
    int linesStarting(const QString &prefix) const {
        int n = 0;
        for (const QString &l : lines) n += l.startsWith(prefix);
        return n;
    }

    QTemporaryDir dir;
    QTemporaryDir mails;
    vc::ProgramFolders folders = vc::ProgramFolders::at(dir.path());
    vc::SystemSettings settings;
    vc::InterfaceTexts texts;
    vc::EventLog log;
    vc::MailSender sender{{folders, settings, texts, log}};
    NetServer smtp;
    QStringList lines;
    QStringList shownLines;  // without the servers' protocol lines, as the operator sees them
    int settled = 0;
    bool lastDelivered = false;
};

}  // namespace

TEST_F(MailSenderTest, AnEmptyOutboxMakesNoConnection) {
    ASSERT_TRUE(startServer());
    sender.sendTick();
    EXPECT_TRUE(waitUntil([&] { return !sender.busy(); }));
    EXPECT_FALSE(lines.contains(QStringLiteral("Connecting to SMTP server ...")));
    EXPECT_EQ(sender.sendTimer.interval(), 60000) << "after the first tick the mail timer runs every minute";
}

// One kind per tick, in the order notices, replies, report, pictures, clips; the size rule
// takes the first file always and stops once the count has passed the limit.
TEST_F(MailSenderTest, OneKindPerTickWithinTheSizeRule) {
    struct Case {
        const char *name;
        QList<QPair<const char *, int>> files;
        const char *limitKb;
        QStringList firstMail;  // the attachments, or the sensor notice's name
        QStringList left;
    } cases[] = {
        {"a notice goes before pictures", {{"Sensor1.sen", 20}, {"V0_1.jpg", 100}, {"V0_2.jpg", 100}, {"V0_3.jpg", 100}},
         "5000", {}, {"V0_1.jpg", "V0_2.jpg", "V0_3.jpg"}},
        {"the picture that passes the limit still goes", {{"V0_1.jpg", 60000}, {"V0_2.jpg", 60000}, {"V0_3.jpg", 60000}},
         "100", {"V0_1.jpg", "V0_2.jpg"}, {"V0_3.jpg"}},
        {"a clip over the limit goes alone", {{"V1_1.avi", 5000000}, {"V1_2.avi", 10}}, "100", {"V1_1.avi"}, {"V1_2.avi"}},
        {"pictures before clips", {{"V1_1.avi", 10}, {"V0_1.jpg", 10}}, "5000", {"V0_1.jpg"}, {"V1_1.avi"}},
    };
    ASSERT_TRUE(startServer());
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &f : outboxFiles()) QFile::remove(outbox(f));
        for (const auto &[name, size] : c.files) put(QString::fromLatin1(name), QByteArray(size, 'x'));
        set("E_email_size", QString::fromLatin1(c.limitKb));
        tick();
        ASSERT_TRUE(lastDelivered);
        const auto received = receivedMails(mails.path());
        ASSERT_EQ(received.size(), ++sent);
        const auto &m = received.last();
        if (c.firstMail.isEmpty()) {
            EXPECT_EQ(m.header("Subject"), msg("mail_subject_sensor"));
            EXPECT_TRUE(m.attachmentNames().isEmpty());
        } else {
            EXPECT_EQ(m.attachmentNames(), c.firstMail);
            EXPECT_EQ(m.attachment(c.firstMail.first()).size(), c.files.first().second);
            EXPECT_EQ(m.header("Subject"), msg("mail_subject_motion"));
        }
        EXPECT_EQ(outboxFiles(), c.left);
    }
}

// Two notices make one body: each text, an empty line, and the closing notice; the body is
// UTF-8. Snapshots asked for by command ("CAM...") get their own wording.
TEST_F(MailSenderTest, BodiesOfNoticesAndSnapshots) {
    ASSERT_TRUE(startServer());
    put(QStringLiteral("Sensor1.sen"), "Tür 1 offen");
    put(QStringLiteral("Sensor2.sen"), "Fenster 2 offen\r\n");
    tick();
    put(QStringLiteral("CAM3_050712.jpg"), "jpeg");
    tick();
    const auto received = receivedMails(mails.path());
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].body(), QStringLiteral("Tür 1 offen\n\nFenster 2 offen\n\n") + msg("mail_body_notice") + u'\n');
    EXPECT_EQ(received[1].header("Subject"), msg("mail_subject_scr"));
    EXPECT_EQ(received[1].body(), msg("mail_body_scr") + u'\n' + msg("mail_body_notice") + u'\n');
    EXPECT_TRUE(outboxFiles().isEmpty());
}

// The recipients are split at ";" with or without authentication; the headers name the
// sender's address and the recipients with commas; the greeting name is the domain of
// E_mail_from.
TEST_F(MailSenderTest, RecipientsHeadersAndGreetingName) {
    for (const char *auth : {"False", "True"}) {
        SCOPED_TRACE(auth);
        QTemporaryDir box;
        NetServer server;
        ASSERT_TRUE(server.start({QStringLiteral("smtp"), box.path(), QStringLiteral("--auth"), QStringLiteral("cam:s3cret")}));
        set("E_smtp_port", QString::number(server.port));
        set("CB_smtp_auth", QString::fromLatin1(auth));
        set("E_smtp_user", "cam");
        set("E_smtp_pass", "s3cret");
        set("E_mail_to", "a@x.test; b@y.test ;");
        put(QStringLiteral("V0_1.jpg"), "jpeg");
        tick();
        ASSERT_TRUE(lastDelivered);
        const auto received = receivedMails(box.path());
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received[0].envelopeTo, (QStringList{"a@x.test", "b@y.test"}));
        EXPECT_EQ(received[0].envelopeFrom, QStringLiteral("station@cam.example.org"));
        EXPECT_EQ(received[0].helo, QStringLiteral("cam.example.org"));
        EXPECT_EQ(received[0].authenticated, QLatin1String(auth) == QLatin1String("True"));
        EXPECT_EQ(received[0].header("To"), QStringLiteral("a@x.test, b@y.test"));
        EXPECT_EQ(received[0].header("From"), QStringLiteral("Vigilcore Surveillance <station@cam.example.org>"));
        EXPECT_FALSE(received[0].header("Date").isEmpty());
        EXPECT_FALSE(received[0].header("Message-ID").isEmpty());
        EXPECT_GT(linesStarting(msg("log_mail_log") + QStringLiteral("250")), 0) << "every server reply is logged";
        EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("s3cret")));
    }
}

// A sent mail is one line for the operator; the dialogue with the server is kept as
// protocol lines.
TEST_F(MailSenderTest, ASentMailIsOneLineForTheOperator) {
    ASSERT_TRUE(startServer());
    put(QStringLiteral("V0_1.jpg"), "jpeg");
    tick();
    ASSERT_TRUE(lastDelivered);
    EXPECT_EQ(shownLines, QStringList{msg("log_mail_sent")});
    EXPECT_GT(linesStarting(msg("log_mail_log") + QStringLiteral("250")), 0) << "the replies are still logged";
}

// A mail that fails leaves everything it took in the outbox, notices too; the error line
// says in words what went wrong and what to check, then the code and where the dialogue stood.
TEST_F(MailSenderTest, AFailedMailLeavesItsFilesAndSaysWhatWentWrong) {
    struct Case {
        const char *name;
        QStringList server;  // empty: nothing listens
        const char *sentence;  // its language key
        const char *code;
        const char *mailTo = "operator@example.org";
        const char *password = "s3cret";
        QStringList left = {"Sensor1.sen", "V0_1.jpg"};
    } cases[] = {
        {"nothing listens", {}, "net_fail_connect", "7 [0]"},
        {"greeting refused", {"quiet", "refuse-all"}, "net_fail_refused", "500 [1]"},
        {"a transient refusal of the mail", {"smtp", "MAILS", "--refuse-data", "451"}, "net_fail_refused", "451 [9]"},
        {"a server that never answers", {"quiet", "silent"}, "net_fail_timeout", "28 [0]"},
        // A 5xx to the mail itself is final: the notice goes to failed/.
        {"a refused recipient", {"smtp", "MAILS", "--refuse-rcpt", "nobody.test"}, "net_fail_recipient", "550 [9]",
         "someone@nobody.test", "s3cret", {"V0_1.jpg"}},
        {"a refused login", {"smtp", "MAILS", "--auth", "cam:s3cret"}, "net_fail_login", "535 [11]",
         "operator@example.org", "wrong"},
    };
    set("E_smtp_user", "cam");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set("CB_smtp_auth", c.server.contains(QStringLiteral("--auth")) ? "True" : "False");
        NetServer server;
        if (!c.server.isEmpty()) {
            QStringList args = c.server;
            args.replaceInStrings(QStringLiteral("MAILS"), mails.path());
            ASSERT_TRUE(server.start(args));
            set("E_smtp_port", QString::number(server.port));
        } else {
            set("E_smtp_port", QString::number(vc::testing::freeTcpPort()));
        }
        set("E_mail_to", QLatin1String(c.mailTo));
        set("E_smtp_pass", QLatin1String(c.password));
        put(QStringLiteral("Sensor1.sen"), "door");
        put(QStringLiteral("V0_1.jpg"), "jpeg");
        lines.clear();
        tick();
        EXPECT_FALSE(lastDelivered);
        const QString expected = vc::testing::failureLineText(msg(c.sentence), "127.0.0.1:" + settings.value("E_smtp_port"),
                                                              msg("lang_mail_err") + QLatin1String(c.code));
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.join(u'|').toStdString();
        EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("wrong"))) << "no password in the log";
        EXPECT_EQ(outboxFiles(), c.left);
    }
}

// A permanent refusal moves the files to failed/ with one line, and the next kind goes out.
TEST_F(MailSenderTest, APermanentRefusalMovesTheFilesAsideAndTheNextKindGoes) {
    ASSERT_TRUE(startServer({QStringLiteral("--refuse-data"), QStringLiteral("552:1")}));
    put(QStringLiteral("Sensor1.sen"), "door");
    put(QStringLiteral("V0_1.jpg"), "jpeg");
    tick();
    EXPECT_TRUE(lines.contains(vc::testing::failureLineText(msg("net_fail_refused"), "127.0.0.1:" + settings.value("E_smtp_port"),
                                                            msg("lang_mail_err") + QStringLiteral("552 [9]"))));
    EXPECT_EQ(linesStarting(msg("log_mail_refused")), 1);
    EXPECT_EQ(QDir(outbox(QStringLiteral("failed"))).entryList(QDir::Files), QStringList{"Sensor1.sen"});
    EXPECT_EQ(outboxFiles(), QStringList{"V0_1.jpg"});
    tick();
    EXPECT_TRUE(lastDelivered);
    EXPECT_TRUE(outboxFiles().isEmpty());
    ASSERT_EQ(receivedMails(mails.path()).size(), 1);
}

// A notice rewritten under its fixed name while the mail is under way survives: the new
// text waits for the next mail, and a failed mail puts the old text back beside it.
TEST_F(MailSenderTest, ANoticeRewrittenDuringASendSurvives) {
    NetServer quiet;
    ASSERT_TRUE(quiet.start({QStringLiteral("quiet"), QStringLiteral("silent")}));
    set("E_smtp_port", QString::number(quiet.port));
    put(QStringLiteral("feedback.cmd"), "first reply");
    sender.sendTick();
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(outbox(QStringLiteral("feedback.cmd"))); }));
    put(QStringLiteral("feedback.cmd"), "second reply");
    ASSERT_TRUE(waitUntil([&] { return settled == 1; }, 15000));
    EXPECT_EQ(outboxFiles(), (QStringList{"feedback.cmd", "feedback_1.cmd"}));
    QFile kept(outbox(QStringLiteral("feedback.cmd")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("second reply"));

    ASSERT_TRUE(startServer());
    tick();
    ASSERT_TRUE(lastDelivered);
    const auto received = receivedMails(mails.path());
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0].body().contains(QStringLiteral("second reply")));
    EXPECT_TRUE(received[0].body().contains(QStringLiteral("first reply")));
}

// A tick while a mail is under way does nothing; the window turns meanwhile; the stuck
// mail ends at its deadline.
TEST_F(MailSenderTest, ATickDuringAMailDoesNothing) {
    NetServer quiet;
    ASSERT_TRUE(quiet.start({QStringLiteral("quiet"), QStringLiteral("silent")}));
    set("E_smtp_port", QString::number(quiet.port));
    put(QStringLiteral("V0_1.jpg"), "jpeg");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    sender.sendTick();
    ASSERT_TRUE(waitUntil([&] { return lines.contains(QStringLiteral("Connecting to SMTP server ...")); }));
    sender.sendTick();
    ASSERT_TRUE(waitUntil([&] { return settled == 1; }, 15000));
    EXPECT_EQ(lines.count(QStringLiteral("Connecting to SMTP server ...")), 1);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(ticks, 20);
    EXPECT_TRUE(lines.contains(vc::testing::failureLineText(msg("net_fail_timeout"), "127.0.0.1:" + settings.value("E_smtp_port"),
                                                            msg("lang_mail_err") + QStringLiteral("28 [0]"))));
}

// No recipient: nothing is taken and nothing connects.
TEST_F(MailSenderTest, NoRecipientNoMail) {
    ASSERT_TRUE(startServer());
    set("E_mail_to", " ; ");
    put(QStringLiteral("V0_1.jpg"), "jpeg");
    sender.sendTick();
    EXPECT_TRUE(waitUntil([&] { return !sender.busy(); }));
    EXPECT_EQ(outboxFiles(), QStringList{"V0_1.jpg"});
    EXPECT_FALSE(lines.contains(QStringLiteral("Connecting to SMTP server ...")));
}

// The outbox is kept within its bound: the oldest files go, told in one line.
TEST_F(MailSenderTest, TheOutboxIsBounded) {
    ASSERT_TRUE(startServer());
    sender.outboxBound = {3, 1'000'000};
    for (int i = 1; i <= 5; ++i) {
        const QString name = QStringLiteral("V0_%1.jpg").arg(i);
        put(name, "jpeg");
        QFile f(outbox(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(i - 10), QFileDevice::FileModificationTime);
    }
    tick();
    EXPECT_EQ(linesStarting(msg("log_mail_dropped")), 1);
    EXPECT_TRUE(lines.contains(msg("log_mail_dropped") + QStringLiteral("V0_1.jpg, V0_2.jpg")));
    const auto received = receivedMails(mails.path());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].attachmentNames(), (QStringList{"V0_3.jpg", "V0_4.jpg", "V0_5.jpg"}));
}

// POP before SMTP: dovecot sees the POP3 login before the mail; the mail goes with HELO
// and no AUTH.
TEST_F(MailSenderTest, PopBeforeSmtpLogsInFirst) {
    vc::testing::DovecotServer pop;
    ASSERT_TRUE(pop.why.isEmpty()) << pop.why.toStdString();
    ASSERT_TRUE(startServer());
    set("CB_smtp_auth", "True");
    set("CB_pop4smtp", "True");
    set("E_pop", "127.0.0.1");
    set("E_pop_port", QString::number(pop.port));
    set("E_pop_user", "station");
    set("E_pop_pass", pop.password);
    put(QStringLiteral("V0_1.jpg"), "jpeg");
    tick();
    EXPECT_TRUE(lastDelivered);
    EXPECT_TRUE(waitUntil([&] { return pop.log().contains(QStringLiteral("Login: user=<station>")); }));
    const auto received = receivedMails(mails.path());
    ASSERT_EQ(received.size(), 1);
    EXPECT_FALSE(received[0].authenticated) << "POP before SMTP: HELO without AUTH";
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("popword")));
}

TEST(MailRules, RequestNumbersRecipientsAndGreetingNames) {
    EXPECT_EQ(vc::smtpRequestNumber(vc::TransferStage::Connect), 0);
    EXPECT_EQ(vc::smtpRequestNumber(vc::TransferStage::Helo), 1);
    EXPECT_EQ(vc::smtpRequestNumber(vc::TransferStage::Transaction), 9);
    EXPECT_EQ(vc::smtpRequestNumber(vc::TransferStage::Greeting), 10);
    EXPECT_EQ(vc::smtpRequestNumber(vc::TransferStage::Login), 11);
    EXPECT_EQ(vc::mailRecipients(QStringLiteral(" a@x ;; b@y; ")), (QStringList{"a@x", "b@y"}));
    EXPECT_EQ(vc::greetingName(QStringLiteral("station@cam.example.org")), QStringLiteral("cam.example.org"));
    EXPECT_EQ(vc::greetingName(QStringLiteral("station")), QStringLiteral("station"));
}

// POP before SMTP needs the server, the user name and the password, each either in its
// field or already stored.
TEST(MailRules, PopBeforeSmtpNeedsACompleteAccount) {
    const struct {
        vc::PopAccountFields fields;
        bool incomplete;
    } cases[] = {
        {{"pop.x", "", "cam", "", "pw", ""}, false},
        {{"", "pop.x", "", "cam", "", "pw"}, false},
        {{"", "", "cam", "", "pw", ""}, true},
        {{"pop.x", "", "", "", "pw", ""}, true},
        {{"pop.x", "", "cam", "", "", ""}, true},
    };
    for (const auto &c : cases) EXPECT_EQ(vc::popAccountIncomplete(c.fields), c.incomplete);
}

// While the outbox holds files after an accepted mail, the next one follows without waiting
// for the minute's tick, kinds in their order, and no more than E_mail_rate start in a
// minute (here a window of 3 s stands for the minute). One tick starts the whole backlog.
TEST_F(MailSenderTest, ABacklogFollowsAtOnceWithinTheRate) {
    ASSERT_TRUE(startServer());
    sender.setRateWindowMs(3000);
    set("E_mail_rate", "2");
    set("E_email_size", "0");  // one file a mail
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    QObject::connect(&log, &vc::EventLog::lineLogged, [&](const vc::LogLine &l) {
        if (l.text == QLatin1String("Connecting to SMTP server ...")) starts << clock.elapsed();
    });
    put(QStringLiteral("V1_050712_143020.avi"), "clip");
    put(QStringLiteral("V1_050712_143015.jpg"), "jpeg");
    put(QStringLiteral("V1_050712_143016.jpg"), "jpeg");
    put(QStringLiteral("Sensor1.sen"), "door");
    sender.sendTick();
    ASSERT_TRUE(waitUntil([&] { return settled == 4; }, 15000)) << settled;
    EXPECT_TRUE(outboxFiles().isEmpty());
    const auto received = receivedMails(mails.path());
    ASSERT_EQ(received.size(), 4);
    EXPECT_TRUE(received[0].attachmentNames().isEmpty()) << "the notice first";
    EXPECT_EQ(received[1].attachmentNames(), QStringList{"V1_050712_143015.jpg"});
    EXPECT_EQ(received[2].attachmentNames(), QStringList{"V1_050712_143016.jpg"});
    EXPECT_EQ(received[3].attachmentNames(), QStringList{"V1_050712_143020.avi"});
    ASSERT_EQ(starts.size(), 4);
    EXPECT_LT(starts[1] - starts[0], 2000) << "the second mail follows the first at once";
    EXPECT_GE(starts[2] - starts[0], 2900) << "the third waits until the first left the window";
    EXPECT_LT(starts[2] - starts[0], 5000);
    EXPECT_GE(starts[3] - starts[1], 2900);
    EXPECT_EQ(sender.sendTimer.interval(), 60000) << "the minute's tick itself is unchanged";
}

// Once started, the sender sees a file put into its idle outbox and sends it within
// moments, without waiting for the minute's tick.
TEST_F(MailSenderTest, AFileInTheIdleOutboxGoesWithinMoments) {
    ASSERT_TRUE(startServer());
    sender.start();
    sender.sendTimer.stop();  // no tick: only the watch can send
    put(QStringLiteral("V2_050712_143015.avi"), "clip");
    ASSERT_TRUE(waitUntil([&] { return settled == 1; }, 5000));
    EXPECT_TRUE(lastDelivered);
    ASSERT_EQ(receivedMails(mails.path()).size(), 1);
    QTest::qWait(1500);
    EXPECT_EQ(settled, 1) << "the sender's own renames start no empty mails";
}

// A failed mail is not followed at once: the files wait for the next tick.
TEST_F(MailSenderTest, AFailedMailIsNotFollowedAtOnce) {
    set("E_smtp_port", QString::number(vc::testing::freeTcpPort()));
    put(QStringLiteral("V1_050712_143015.jpg"), "jpeg");
    put(QStringLiteral("V1_050712_143020.avi"), "clip");
    tick();
    EXPECT_FALSE(lastDelivered);
    QTest::qWait(1000);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(sender.busy());
}

TEST(MailRate, AtMostSoManyStartsInAnyWindow) {
    vc::MailRate rate(60000);
    EXPECT_EQ(rate.waitBeforeNext(3, 0), 0);
    rate.started(0);
    rate.started(10000);
    EXPECT_EQ(rate.waitBeforeNext(3, 20000), 0);
    rate.started(20000);
    EXPECT_EQ(rate.waitBeforeNext(3, 30000), 30000) << "the first start leaves the window at 60 s";
    EXPECT_EQ(rate.waitBeforeNext(3, 60000), 0);
    rate.started(60000);
    EXPECT_EQ(rate.waitBeforeNext(3, 60000), 10000);
    EXPECT_EQ(rate.waitBeforeNext(2, 60000), 20000) << "a lower rate counts the same starts";
    EXPECT_EQ(rate.waitBeforeNext(0, 60000), 60000) << "a rate below one counts as one";
}

// The alarm a file name stands for: stills and recordings of camera 0 to 15, also under the
// "_1" names the outbox gives a second file of the same name.
TEST(AlarmMailText, FileNamesOfAlarms) {
    const struct {
        const char *name;
        int camera;  // -1: no alarm
        const char *time;
    } cases[] = {
        {"V3_050712_143015.jpg", 3, "2005-07-12T14:30:15"},
        {"V15_261213_000001.avi", 15, "2026-12-13T00:00:01"},
        {"V3_050712_143015_1.jpg", 3, "2005-07-12T14:30:15"},
        {"V16_050712_143015.jpg", -1, ""},
        {"V3_051332_143015.jpg", -1, ""},
        {"CAM3_050712.jpg", -1, ""},
        {"V0_1.jpg", -1, ""},
        {"Report.rep", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto alarm = vc::alarmOfFile(QString::fromLatin1(c.name));
        ASSERT_EQ(alarm.has_value(), c.camera >= 0);
        if (!alarm) continue;
        EXPECT_EQ(alarm->camera, c.camera);
        EXPECT_EQ(alarm->time.toString(Qt::ISODate), QLatin1String(c.time));
    }
}

// The subject names the earliest alarm by camera number, title and time in the station's
// locale, and how many more the mail carries; the body lists every file's alarm.
TEST(AlarmMailText, SubjectAndBodyNameCameraAndTime) {
    const vc::AlarmMailWords words{"Alarm", "Motion.", "Sent by the station.", "camera "};
    auto title = [](int n) { return n == 10 ? QStringLiteral("Gate") : n == 3 ? QStringLiteral("Door") : QString(); };
    const QStringList names{"V10_050712_143015.avi", "V3_050712_142900.jpg", "V10_050712_143015.jpg", "V7_050712_150000.jpg",
                            "notes.jpg"};
    const QLocale german(QLocale::German, QLocale::Germany);
    const vc::MailText de = vc::alarmMailText(names, words, title, german);
    EXPECT_EQ(de.subject, QStringLiteral("Alarm, camera 3 (Door), 12.07.05 14:29:00 (+2)"));
    EXPECT_EQ(de.body, QStringLiteral("Motion.\n\n"
                                      "camera 3 (Door), 12.07.05 14:29:00: V3_050712_142900.jpg\n"
                                      "camera 10 (Gate), 12.07.05 14:30:15: V10_050712_143015.avi\n"
                                      "camera 10 (Gate), 12.07.05 14:30:15: V10_050712_143015.jpg\n"
                                      "camera 7, 12.07.05 15:00:00: V7_050712_150000.jpg\n"
                                      "\nSent by the station.\n"));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(vc::alarmTimeText(QDateTime(QDate(2005, 7, 12), QTime(14, 29, 0)), us), QStringLiteral("7/12/05 2:29:00 PM"));
    const vc::MailText none = vc::alarmMailText({"V0_1.jpg"}, words, title, german);
    EXPECT_EQ(none.subject, QStringLiteral("Alarm"));
    EXPECT_EQ(none.body, QStringLiteral("Motion.\nSent by the station.\n")) << "files of no alarm: the plain mail";
}

// An alarm mail through the server: the subject and body name the camera and the time.
TEST_F(MailSenderTest, AnAlarmMailNamesTheCameraAndTheTime) {
    ASSERT_TRUE(startServer());
    sender.cameraTitle = [](int n) { return n == 4 ? QStringLiteral("Garage") : QString(); };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    put(QStringLiteral("V4_050712_143015.jpg"), "jpeg");
    tick();
    QLocale::setDefault(before);
    ASSERT_TRUE(lastDelivered);
    const auto received = receivedMails(mails.path());
    ASSERT_EQ(received.size(), 1);
    const QString alarm = msg("mail_alarm_camera") + QStringLiteral("4 (Garage), 12.07.05 14:30:15");
    EXPECT_EQ(received[0].header("Subject"), msg("mail_subject_motion") + QStringLiteral(", ") + alarm);
    EXPECT_TRUE(received[0].body().contains(alarm + QStringLiteral(": V4_050712_143015.jpg"))) << received[0].body().toStdString();
}
