// The TCP command server over loopback: greeting, replies, "ERR 1", and its guards against
// a client that floods, idles or guesses.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "remote/command_interpreter.h"
#include "remote/command_server.h"
#include "remote/every_code.h"
#include "remote/fake_station.h"
#include "remote/recording_sink.h"
#include "settings/interface_texts.h"
#include "support/wait.h"
#include "support/free_port.h"

namespace vc {
namespace {

using testing::waitUntil;
using testing::freeTcpPort;

const QString kCode = QStringLiteral("Xy7#code");

// A client on the test's thread: every wait runs the event loop, so the server answers.
class Client {
public:
    explicit Client(quint16 port, const char *from = "127.0.0.1") {
        socket.bind(QHostAddress(QString::fromLatin1(from)));
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() {
        return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    // Everything received until `bytes` more arrived or `ms` passed.
    QByteArray take(int bytes, int ms = 3000) {
        waitUntil([&] { return readSoFar() >= bytes; }, ms);
        return std::exchange(got, {});
    }
    // True when the server closed the connection within `ms`.
    bool closedByServer(int ms = 3000) {
        return waitUntil([&] { readSoFar(); return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }

    QTcpSocket socket;
    QByteArray got;

private:
    qsizetype readSoFar() {
        got += socket.readAll();
        return got.size();
    }
};

class CommandServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
        server.greeting = greeting;
        limits.peers.freeFailures = 100;  // delays have their own test
        server.setLimits(limits);
        ASSERT_TRUE(server.open(QString::number(freeTcpPort()), "127.0.0.1"));
    }
    QByteArray refusal() const { return ("ERR 1: " + texts.msg("msg_login_fail")).toUtf8(); }

    const QString greeting = QStringLiteral("Vigilcore 9.9 Remote Control");
    InterfaceTexts texts;
    testing::RecordingSink sink;
    testing::FakeStation station;
    QString code = kCode;
    CommandServerLimits limits;
    CommandServer server{texts, sink, [this] { return code; },
                         [this](const QString &text) { return runCommand(text, code, "CMD: ", station); }};
};

TEST_F(CommandServerTest, GreetingRepliesAndRefusals) {
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    EXPECT_EQ(c.take(greeting.size()), greeting.toUtf8()) << "the greeting, without a line end";
    EXPECT_EQ(sink.lines, QStringList({texts.msg("log_remote_connected") + "127.0.0.1"}));
    const QByteArray status =
        "CAMERA[000][000][000][000][000][000][000][000][000][000][000][000][000][000][000][000]SENSOR[0][0][0][0][0][0][0][0]\n";
    struct Case {
        QByteArray text, reply;
    };
    const Case cases[] = {
        {(kCode + ";system_status;").toUtf8(), status},
        {(kCode + ";FTP_ON[0][2];REC_START[1];").toUtf8(), "COMMAND OK: FTP_ON[0][2]\nCOMMAND OK: REC_START[1]\n"},
        {(kCode + ";").toUtf8(), "INVALID COMMAND!"},
        {"SYSTEM_STATUS;", refusal()},
        {(kCode.toLower() + ";SYSTEM_STATUS;").toUtf8(), refusal()},
    };
    for (const Case &k : cases) {
        c.send(k.text);
        EXPECT_EQ(c.take(k.reply.size()), k.reply) << k.text.constData();
    }
    EXPECT_EQ(station.calls, QStringList({"ftp 0", "ftp 2", "rec 1 <REMOTE>"}));
    EXPECT_TRUE(station.logged.contains("CMD: FTP_ON[0][2]"));
    EXPECT_TRUE(station.logged.contains("CMD: REC_START[1]"));
    for (const QString &l : sink.lines + station.logged) EXPECT_FALSE(l.contains(kCode)) << "the code reached the log";
    // Two refusals from one peer: one log line.
    EXPECT_EQ(sink.lines.filter(texts.msg("log_remote_login_fail")).size(), 1);
    EXPECT_TRUE(sink.lines.contains(texts.msg("log_remote_login_fail") + "127.0.0.1 (1)"));
}

TEST_F(CommandServerTest, EmptyCodeRefusesEveryText) {
    code.clear();
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    c.take(greeting.size());
    for (const char *text : {";SYSTEM_STATUS;", "SYSTEM_STATUS;", ";"}) {
        c.send(text);
        EXPECT_EQ(c.take(refusal().size()), refusal()) << text;
    }
    EXPECT_TRUE(station.logged.isEmpty());
}

TEST_F(CommandServerTest, ClientsWithoutTheCodeAreCappedAndTheOldestMakesRoom) {
    limits.waitingPerPeer = 2;
    limits.waitingTotal = 3;
    server.setLimits(limits);
    ASSERT_TRUE(server.open(QString::number(freeTcpPort()), ""));
    std::vector<std::unique_ptr<Client>> held;
    for (const char *from : {"127.0.0.1", "127.0.0.1", "127.0.0.2"}) {
        held.push_back(std::make_unique<Client>(server.port(), from));
        ASSERT_TRUE(held.back()->connected());
        EXPECT_EQ(held.back()->take(greeting.size()), greeting.toUtf8()) << from;
    }
    // A third from one address: that address's oldest goes.
    Client third(server.port(), "127.0.0.1");
    ASSERT_TRUE(third.connected());
    EXPECT_EQ(third.take(greeting.size()), greeting.toUtf8());
    EXPECT_TRUE(held[0]->closedByServer());
    EXPECT_FALSE(held[1]->closedByServer(200));
    // One more in all: the oldest of all goes.
    Client other(server.port(), "127.0.0.3");
    ASSERT_TRUE(other.connected());
    EXPECT_EQ(other.take(greeting.size()), greeting.toUtf8());
    EXPECT_TRUE(held[1]->closedByServer());
    EXPECT_FALSE(held[2]->closedByServer(200));
    EXPECT_EQ(server.waitingCount(), 3);
    // Giving the code leaves the waiting ones: that place is free for the next newcomer.
    third.send((kCode + ";REPORT;").toUtf8());
    EXPECT_EQ(third.take(19), QByteArray("COMMAND OK: REPORT\n"));
    EXPECT_EQ(server.waitingCount(), 2);
    Client fourth(server.port(), "127.0.0.4");
    ASSERT_TRUE(fourth.connected());
    EXPECT_EQ(fourth.take(greeting.size()), greeting.toUtf8());
    EXPECT_FALSE(held[2]->closedByServer(200));
    EXPECT_FALSE(third.closedByServer(200));
}

// Sixteen idle sockets from four addresses hold at most eight places, two per address, and
// never keep out a client that gives the code, nor close it once it has.
TEST_F(CommandServerTest, SixteenIdleSocketsDoNotKeepAClientWithTheCodeOut) {
    const auto flood = [&] {
        std::vector<std::unique_ptr<Client>> idle;
        for (int i = 0; i < 16; ++i) {
            const QByteArray from = "127.0.0." + QByteArray::number(1 + i % 4);
            idle.push_back(std::make_unique<Client>(server.port(), from.constData()));
            EXPECT_TRUE(idle.back()->connected());
        }
        EXPECT_TRUE(waitUntil([&] { return server.waitingCount() <= 8; }));
        return idle;
    };
    auto idle = flood();
    EXPECT_EQ(server.waitingCount(), 8);
    const QByteArray status =
        "CAMERA[000][000][000][000][000][000][000][000][000][000][000][000][000][000][000][000]SENSOR[0][0][0][0][0][0][0][0]\n";
    for (const char *from : {"127.0.0.9", "127.0.0.1"}) {  // a fresh address, and one of the flood's
        Client c(server.port(), from);
        ASSERT_TRUE(c.connected()) << from;
        EXPECT_EQ(c.take(greeting.size()), greeting.toUtf8()) << from;
        c.send((kCode + ";SYSTEM_STATUS;").toUtf8());
        EXPECT_EQ(c.take(status.size()), status) << from;
        // Another flood: the client that gave the code stays and is answered.
        auto more = flood();
        EXPECT_FALSE(c.closedByServer(200)) << from;
        c.send((kCode + ";SYSTEM_STATUS;").toUtf8());
        EXPECT_EQ(c.take(status.size()), status) << from;
    }
    int closed = 0;
    for (auto &c : idle) closed += c->closedByServer(0) ? 1 : 0;
    EXPECT_EQ(closed, 16) << "the first flood made room for the later ones";
}

TEST_F(CommandServerTest, OversizeTextClosesTheClientAndIsNotObeyed) {
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    c.take(greeting.size());
    c.send((kCode + ";REC_START[0];" + QString(limits.maxCommandBytes, u'x')).toUtf8());
    EXPECT_TRUE(c.closedByServer());
    EXPECT_TRUE(station.calls.isEmpty());
    Client next(server.port());
    ASSERT_TRUE(next.connected());
    next.take(greeting.size());
    next.send((kCode + ";REC_START[0];").toUtf8());
    EXPECT_EQ(next.take(26), QByteArray("COMMAND OK: REC_START[0]\n"));
}

// A client without the code has its deadline from the moment it connected, whatever it
// sends; one that gave the code is closed only when it falls silent for the idle time.
TEST_F(CommandServerTest, ClientsWithoutTheCodeAreClosedAtTheirDeadlineOthersWhenSilent) {
    limits.loginWithin = std::chrono::milliseconds(600);
    limits.idle = std::chrono::milliseconds(2000);
    server.setLimits(limits);
    ASSERT_TRUE(server.open(QString::number(freeTcpPort()), ""));
    QElapsedTimer t;
    t.start();
    Client silent(server.port(), "127.0.0.1");
    Client guessing(server.port(), "127.0.0.2");
    Client knowing(server.port(), "127.0.0.3");
    ASSERT_TRUE(silent.connected() && guessing.connected() && knowing.connected());
    knowing.send((kCode + ";REPORT;").toUtf8());
    EXPECT_FALSE(guessing.closedByServer(300));
    guessing.send("guess;REPORT;");  // a wrong code does not move the deadline
    EXPECT_TRUE(silent.closedByServer(3000));
    EXPECT_TRUE(guessing.closedByServer(3000));
    EXPECT_GE(t.elapsed(), 500);
    EXPECT_LT(t.elapsed(), 1900);
    EXPECT_FALSE(knowing.closedByServer(0)) << "the client that gave the code is still there";
    EXPECT_TRUE(knowing.closedByServer(5000)) << "until it has been silent for the idle time";
    EXPECT_GE(t.elapsed(), 1900);
}

TEST_F(CommandServerTest, WrongCodesWaitLongerAndLongerThenAGoodOneIsAnsweredAtOnce) {
    limits.peers.freeFailures = 1;
    limits.peers.delayStep = std::chrono::milliseconds(400);
    server.setLimits(limits);
    ASSERT_TRUE(server.open(QString::number(freeTcpPort()), ""));
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    c.take(greeting.size());
    std::vector<qint64> waits;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        c.send("guess;SYSTEM_STATUS;");
        EXPECT_EQ(c.take(refusal().size(), 5000), refusal());
        waits.push_back(t.elapsed());
    }
    EXPECT_LT(waits[0], 350) << "the first wrong code is answered at once";
    EXPECT_GE(waits[1], 360);
    EXPECT_GE(waits[2], 720) << "each further wrong code waits longer";
    QElapsedTimer t;
    t.start();
    c.send((kCode + ";REPORT;").toUtf8());
    EXPECT_EQ(c.take(19), QByteArray("COMMAND OK: REPORT\n"));
    EXPECT_LT(t.elapsed(), 350);
    EXPECT_EQ(sink.lines.filter(texts.msg("log_remote_login_fail")).size(), 1) << "one line per peer per minute";
}

// The code is a password: a text that holds every 4-digit code commands nothing, however
// the codes are laid out; the code in its place, the first token, still does.
TEST_F(CommandServerTest, ATextHoldingEveryFourDigitCodeCommandsNothing) {
    code = QStringLiteral("4711");
    limits.maxCommandBytes = 64 * 1024;  // the whole text is read and judged
    server.setLimits(limits);
    ASSERT_TRUE(server.open(QString::number(freeTcpPort()), "127.0.0.1"));
    for (const QString &text : {testing::everyFourDigitCodeAsOneString() + ";REC_START[0];",
                                "REC_START[1];" + testing::everyFourDigitCodeAsTokens(),
                                "x" + code + ";REC_START[2];", code + "0;REC_START[3];"}) {
        Client c(server.port());
        ASSERT_TRUE(c.connected());
        c.take(greeting.size());
        c.send(text.toUtf8());
        EXPECT_TRUE(c.take(refusal().size()).startsWith(refusal())) << text.left(40).toStdString();
        c.take(1 << 20, 300);  // a text that came in parts is refused part by part
    }
    EXPECT_TRUE(station.calls.isEmpty()) << station.calls.join(", ").toStdString();
    Client c(server.port());
    ASSERT_TRUE(c.connected());
    c.take(greeting.size());
    c.send((code + ";REC_START[2];").toUtf8());
    EXPECT_EQ(c.take(26), QByteArray("COMMAND OK: REC_START[2]\n"));
    EXPECT_EQ(station.calls, QStringList({"rec 2 <REMOTE>"}));
}

TEST(CommandServerPort, OnlyPortsOneTo65535) {
    struct Case {
        const char *text;
        quint16 port;
    };
    const Case cases[] = {{"8080", 8080}, {" 65535 ", 65535}, {"1", 1},    {"99999", 0}, {"65536", 0},
                          {"0", 0},       {"", 0},            {"80a", 0}, {"-1", 0},    {"+80", 0},
                          {"123456", 0}};
    for (const Case &c : cases) EXPECT_EQ(tcpPortOf(c.text), c.port) << c.text;
}

TEST(CommandServerPort, RefusedPortsAndAddressesDoNotListen) {
    InterfaceTexts texts;
    testing::RecordingSink sink;
    CommandServer server(texts, sink, [] { return QString("k"); }, [](const QString &) { return QString(); });
    EXPECT_FALSE(server.open("99999", ""));
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(server.open("8080", "not-an-address"));
    EXPECT_FALSE(server.isListening());
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(server.open(QString::number(taken.serverPort()), "127.0.0.1"));
}

}  // namespace
}  // namespace vc
