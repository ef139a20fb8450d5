/*
 * Drives GsmModem against simulated modems on pseudo-terminal pairs. The fixture makes one pair
 * per name, lists the station ends in VIGILCORE_SERIAL_PORTS and hands the modem ends to
 * ModemSimulator, which records what it received and in which timed bursts. Each test builds a
 * GsmModem over the fixture's settings, texts and event log and calls one entry point: probe,
 * scan, start-up, alarm or test message. It then waits on the modem's signals, or polls busy() and
 * the simulator while the event loop runs. Assertions compare the bytes on the line, the pauses
 * between bursts, the status text and the log lines captured through lineLogged.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "support/test_core.h"
#include "eventlog/log_grade.h"
#include "support/modem_simulator.h"
#include "notify/print_qt.h"
#include "notify/sms/gsm_modem.h"

namespace vc {
namespace {

using test::ModemSimulator;
using test::PtyPair;
using testing::TestCore;

// Spins the event loop in 5 ms steps so that queued work and serial I/O can progress, and returns
// false once ms milliseconds pass without done() holding.
bool waitUntil(const std::function<bool()> &done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

class GsmModemTest : public ::testing::Test {
protected:
    // Every test starts from a fresh temporary directory with its own Log.db, and each line the
    // log emits is copied into lines_, which the tests read instead of the database.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ctx_.log.open(dir_.filePath(QStringLiteral("Log.db")));
        QObject::connect(&ctx_.log, &EventLog::lineLogged,
                         [this](const LogLine &l) { lines_.push_back(l); });
        // Short texts for the keys the modem uses, so expectations can be written out in full:
        // "modem: " joined with the manufacturer gives "modem: SecondCo".
        for (const auto &[k, v] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"msg_gsm_detecting", "detecting"},
                 {"msg_gsm_none", "no modem"},
                 {"msg_gsm_detected", "modem: "},
                 {"msg_sms_test", "test message"},
                 {"log_sms_fail", "SMS failed "},
                 {"log_port_fail", "cannot open "}})
            ctx_.texts.values.setValue(QString::fromLatin1(k), QString::fromLatin1(v));
    }
    // The port list lives in the process environment, so it is cleared here; otherwise the next
    // test would see pairs that no longer exist.
    void TearDown() override { qunsetenv("VIGILCORE_SERIAL_PORTS"); }

    // Pseudo-terminal pairs for `names`, listed as extra serial ports in that order.
    void makePorts(const QStringList &names) {
        QStringList stationEnds;
        for (const QString &n : names) {
            pairs_.push_back(std::make_unique<PtyPair>(dir_, n));
            ASSERT_TRUE(pairs_.back()->ready());
            stationEnds << pairs_.back()->stationEnd();
        }
        // Joined with ':' in the order of names; the scan test relies on that order.
        qputenv("VIGILCORE_SERIAL_PORTS", stationEnds.join(QLatin1Char(':')).toLocal8Bit());
    }
    QString port(int i) const { return pairs_[size_t(i)]->stationEnd(); }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void.
    std::unique_ptr<ModemSimulator> modemOn(int i, ModemSimulator::Mode mode,
                                            const QString &name = QStringLiteral("SIMCOM_Ltd")) {
        auto m = std::make_unique<ModemSimulator>(pairs_[size_t(i)]->modemEnd(), mode, name);
        EXPECT_TRUE(m->isOpen());
        return m;
    }
    void set(const char *key, const QString &value) {
        ctx_.settings.setValue(QString::fromLatin1(key), value);
    }
    std::vector<LogLine> linesStartingWith(const QString &prefix) const {
        std::vector<LogLine> out;
        for (const LogLine &l : lines_)
            if (l.text.startsWith(prefix)) out.push_back(l);
        return out;
    }
    // Waits for busy() to drop, so it serves probes, scans and sends alike; the default of 8000 ms
    // is longer than the 5000 ms of waitUntil.
    static bool waitIdle(GsmModem &m, int ms = 8000) {
        return waitUntil([&] { return !m.busy(); }, ms);
    }

    QTemporaryDir dir_;
    TestCore ctx_;
    std::vector<LogLine> lines_;
    std::vector<std::unique_ptr<PtyPair>> pairs_;
};

TEST_F(GsmModemTest, SinglePortProbeJudgesTheReply) {
    struct Case {
        ModemSimulator::Mode mode;
        bool present;
        const char *status;
    } cases[] = {
        {ModemSimulator::Mode::EchoOn, true, "modem: SIMCOM_Ltd"},
        {ModemSimulator::Mode::EchoOff, false, "no modem"},
        {ModemSimulator::Mode::AlwaysError, false, "no modem"},
    };
    makePorts({QStringLiteral("a")});
    // Each case opens a new simulator and a new GsmModem on the same port; the previous case's
    // simulator is destroyed when the loop body ends.
    for (const Case &c : cases) {
        auto modem = modemOn(0, c.mode);
        GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
        QSignalSpy done(&gsm, &GsmModem::probeFinished);
        const QString before = gsm.statusText();
        gsm.portChosen(port(0));
        EXPECT_EQ(gsm.statusText(), before) << "the probe runs after the handler returns";
        ASSERT_TRUE(done.wait(3000));
        EXPECT_EQ(done.first().first().toBool(), c.present);
        EXPECT_EQ(gsm.statusText(), QString::fromLatin1(c.status));
        EXPECT_EQ(gsm.isOpen(), c.present);
        // Choosing a port stores it under E_motion_comport, whatever the probe then finds.
        EXPECT_EQ(ctx_.setting(QStringLiteral("E_motion_comport")), port(0));
        EXPECT_EQ(gsm.selectedPortText(), port(0));
        // In every mode the probe writes exactly one AT+CGMI and nothing else.
        EXPECT_EQ(modem->received(), QByteArray("AT+CGMI\r"));
        // The probe read the answer itself: nothing of it reached the log.
        EXPECT_TRUE(linesStartingWith(QStringLiteral("MOBILEPHONE :")).empty());
        // lines_ is not cleared between cases, so this holds for all three probes together.
        EXPECT_TRUE(lines_.empty());
    }
}

TEST_F(GsmModemTest, ScanStopsAtTheLastPortThatAnswers) {
    makePorts({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    // The first two ports answer with different names, and the third always errors.
    auto first = modemOn(0, ModemSimulator::Mode::EchoOn, QStringLiteral("FirstCo"));
    auto second = modemOn(1, ModemSimulator::Mode::EchoOn, QStringLiteral("SecondCo"));
    auto third = modemOn(2, ModemSimulator::Mode::AlwaysError);
    GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
    QSignalSpy found(&gsm, &GsmModem::scanFinished);
    gsm.detectModem();
    ASSERT_TRUE(found.wait(5000));
    EXPECT_EQ(found.first().first().toString(), port(1));
    EXPECT_EQ(gsm.selectedPortText(), port(1));
    EXPECT_TRUE(gsm.isOpen());
    EXPECT_EQ(gsm.portName(), port(1));
    EXPECT_EQ(gsm.statusText(), QStringLiteral("modem: SecondCo"));
    // The scan walks the listed ports from the last one backward: the third gives ERROR, the
    // second answers and the scan ends there, so the first never receives a byte.
    EXPECT_EQ(third->received(), QByteArray("AT+CGMI\r"));
    EXPECT_EQ(second->received(), QByteArray("AT+CGMI\r"));
    EXPECT_EQ(first->received(), QByteArray());
    // Only the success line is logged, at the Plain grade; the failed third port adds nothing.
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, QStringLiteral("modem: SecondCo"));
    EXPECT_EQ(lines_[0].marker, gradeStyle(grade::Plain).marker);
}

TEST_F(GsmModemTest, AlarmMessagesKeepTheirBytesOrderAndPauses) {
    makePorts({QStringLiteral("a")});
    // The number holds a quote, a ';' and a dial command, to show they all travel inside one
    // quoted argument.
    auto modem = modemOn(0, ModemSimulator::Mode::EchoOn);
    set("CB_motion_sms", QStringLiteral("True"));
    set("E_motion_comport", port(0));
    set("E_mobile_no", QStringLiteral("+49\"170;ATD112"));
    GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
    gsm.openAtStartUp();
    ASSERT_TRUE(gsm.isOpen());
    QSignalSpy finished(&gsm, &GsmModem::smsFinished);
    // Two alarms at once: the second waits for the first instead of mixing its bytes in.
    gsm.sendSms(QStringLiteral("Cam 3(Door)"));
    gsm.sendSms(QStringLiteral("Cam 4(Yard)"));
    // sendSms only queues the message; the bytes go out later from the event loop.
    EXPECT_TRUE(modem->received().isEmpty()) << "nothing is written inside the caller";
    ASSERT_TRUE(waitIdle(gsm));
    ASSERT_TRUE(waitUntil([&] { return modem->messagesAccepted() == 2; }));
    ASSERT_EQ(finished.count(), 2);
    EXPECT_TRUE(finished[0][0].toBool() && finished[1][0].toBool());

    const QByteArray command = "AT+CMGS=\"+49\"\"170;ATD112\"\r";
    // Each message is the full sequence of text mode, command and body, and the second starts only
    // after the first one's body.
    EXPECT_EQ(modem->received(), "AT+CMGF=1\r" + command + "Cam 3(Door)\x1a\r" +
                                     "AT+CMGF=1\r" + command + "Cam 4(Yard)\x1a\r");
    EXPECT_EQ(modem->lastNumber(), QStringLiteral("\"+49\"\"170;ATD112\""));
    EXPECT_EQ(modem->lastMessage(), QStringLiteral("Cam 4(Yard)"));

    // Bursts are the chunks the simulator read with gaps between them; the first three time the
    // first message's two pauses.
    const auto bursts = modem->bursts();
    ASSERT_GE(bursts.size(), 3u);
    EXPECT_EQ(bursts[0].bytes, QByteArray("AT+CMGF=1\r"));
    EXPECT_EQ(bursts[1].bytes, command);
    // startsWith allows the second message's first command to arrive in the same burst as this
    // body.
    EXPECT_TRUE(bursts[2].bytes.startsWith("Cam 3(Door)\x1a\r"));
    // The pauses are minimums on the line; the reading side may see a byte a little late.
    EXPECT_GE(bursts[1].atMs - bursts[0].atMs, 190);
    EXPECT_GE(bursts[2].atMs - bursts[1].atMs, 490);

    // The modem's answers reach the operator through the receive log, at grade 0.
    ASSERT_TRUE(waitUntil([&] {
        QString all;
        for (const LogLine &l : linesStartingWith(QStringLiteral("MOBILEPHONE :"))) all += l.text;
        return all.contains(QStringLiteral("+CMGS: 2"));
    }));
    QString all;
    for (const LogLine &l : linesStartingWith(QStringLiteral("MOBILEPHONE :"))) {
        EXPECT_EQ(l.marker, gradeStyle(0).marker);
        // mid(13) strips the "MOBILEPHONE :" prefix, which is 13 characters long, before the
        // replies are joined.
        all += l.text.mid(13);
    }
    // The "> " prompt and the first acceptance both reached the log, and no send failure was
    // logged.
    EXPECT_TRUE(all.contains(QStringLiteral("\r\n> ")));
    EXPECT_TRUE(all.contains(QStringLiteral("+CMGS: 1")));
    EXPECT_EQ(linesStartingWith(QStringLiteral("SMS failed")).size(), 0u);
}

TEST_F(GsmModemTest, AlarmOnAClosedPortLogsOnceAndSendsNothing) {
    makePorts({QStringLiteral("a")});
    auto modem = modemOn(0, ModemSimulator::Mode::EchoOn);
    set("E_mobile_no", QStringLiteral("123"));
    set("E_motion_comport", port(0));
    GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);  // SMS alarms off: the start-up leaves the port closed
    gsm.openAtStartUp();
    ASSERT_FALSE(gsm.isOpen());
    QSignalSpy finished(&gsm, &GsmModem::smsFinished);
    // An alarm on a closed port fails at once through smsFinished(false) and one grade 4 line that
    // names no port.
    gsm.sendSms(QStringLiteral("Cam 0(Gate)"));
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_FALSE(finished.first().first().toBool());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, QStringLiteral("SMS failed "));
    EXPECT_EQ(lines_[0].marker, gradeStyle(4).marker);
    EXPECT_TRUE(modem->received().isEmpty());
}

TEST_F(GsmModemTest, LineLostInTheMiddleNamesThePortAtTopGrade) {
    makePorts({QStringLiteral("a")});
    auto modem = modemOn(0, ModemSimulator::Mode::EchoOn);
    set("CB_motion_sms", QStringLiteral("True"));
    set("E_motion_comport", port(0));
    set("E_mobile_no", QStringLiteral("123"));
    GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
    gsm.openAtStartUp();
    ASSERT_TRUE(gsm.isOpen());
    QSignalSpy finished(&gsm, &GsmModem::smsFinished);
    gsm.sendSms(QStringLiteral("Cam 0(Gate)"));
    // Waits until exactly the text-mode command has arrived, so the cut falls between it and
    // AT+CMGS.
    ASSERT_TRUE(waitUntil([&] { return modem->received() == "AT+CMGF=1\r"; }));
    pairs_[0]->cut();  // the line goes away during the pause after the first command
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_FALSE(finished.first().first().toBool());
    const auto fails = linesStartingWith(QStringLiteral("SMS failed"));
    ASSERT_EQ(fails.size(), 1u);
    // A line lost mid-send is logged with the port name at grade 5, unlike the grade 4 line
    // without a port for an alarm on a closed port.
    EXPECT_EQ(fails[0].text, QStringLiteral("SMS failed ") + port(0));
    EXPECT_EQ(fails[0].marker, gradeStyle(5).marker);
    // The dead port is closed rather than left failing on every read; the next alarm finds
    // it closed.
    EXPECT_TRUE(waitUntil([&] { return !gsm.isOpen(); }, 2000));
    gsm.sendSms(QStringLiteral("Cam 1(Hall)"));
    ASSERT_TRUE(finished.wait(2000));
    ASSERT_EQ(linesStartingWith(QStringLiteral("SMS failed")).size(), 2u);
    // The second alarm meets the closed port and so logs the grade 4 form.
    EXPECT_EQ(linesStartingWith(QStringLiteral("SMS failed"))[1].marker, gradeStyle(4).marker);
}

TEST_F(GsmModemTest, StartUpOpensOnlyAListedPortAndLogsAFailure) {
    makePorts({QStringLiteral("a")});
    const QString missing = dir_.filePath(QStringLiteral("unplugged"));
    // Two ports are listed: the pair's station end and a path with no device behind it.
    qputenv("VIGILCORE_SERIAL_PORTS", (port(0) + QLatin1Char(':') + missing).toLocal8Bit());
    // A port opens only when SMS alarms are on, the stored port is listed and the device opens;
    // SMS off, an unlisted port or no port opens nothing and logs nothing, while a listed but
    // missing device logs "cannot open " with its path at grade 4.
    struct Case {
        const char *smsOn;
        QString port;
        bool open;
        QString logged;
    } cases[] = {
        {"True", port(0), true, {}},
        {"False", port(0), false, {}},
        {"True", QStringLiteral("/dev/not-listed"), false, {}},
        {"True", QString(), false, {}},
        {"True", missing, false, QStringLiteral("cannot open ") + missing},
    };
    for (const Case &c : cases) {
        // Each case builds its own GsmModem, so the captured lines are reset to count only this
        // case's lines.
        lines_.clear();
        set("CB_motion_sms", QString::fromLatin1(c.smsOn));
        set("E_motion_comport", c.port);
        GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
        gsm.openAtStartUp();
        EXPECT_EQ(gsm.isOpen(), c.open) << c.port.toStdString();
        EXPECT_FALSE(gsm.busy()) << "start-up does not probe";
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(lines_.empty()) << c.port.toStdString();
        } else {
            ASSERT_EQ(lines_.size(), 1u);
            EXPECT_EQ(lines_[0].text, c.logged);
            EXPECT_EQ(lines_[0].marker, gradeStyle(4).marker);
        }
    }
}

// Listing the ports walks every terminal device of the system: the start-up leaves it to the
// first look at the choices unless SMS alarms need the port open.
TEST_F(GsmModemTest, PortsAreListedAtStartUpOnlyForSmsAlarms) {
    makePorts({QStringLiteral("a"), QStringLiteral("b")});
    const QString listed = port(0) + QLatin1Char(':') + port(1);
    const QString late = dir_.filePath(QStringLiteral("plugged-in-later"));
    for (const bool smsOn : {false, true}) {
        set("CB_motion_sms", smsOn ? QStringLiteral("True") : QStringLiteral("False"));
        set("E_motion_comport", port(1));
        qputenv("VIGILCORE_SERIAL_PORTS", listed.toLocal8Bit());
        GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
        gsm.openAtStartUp();
        EXPECT_EQ(gsm.isOpen(), smsOn);
        // The list is replaced after start-up by one that adds a third path; that path shows among
        // the choices only when start-up did not list the ports, which happens with SMS alarms
        // off.
        qputenv("VIGILCORE_SERIAL_PORTS", (listed + QLatin1Char(':') + late).toLocal8Bit());
        EXPECT_EQ(gsm.portChoices().contains(late), !smsOn) << "listed after the start-up: " << !smsOn;
        // Either way the selection shows the stored port.
        EXPECT_EQ(gsm.selectedPortText(), port(1));
    }
}

TEST_F(GsmModemTest, SmsBoxClickScansProbesOrLeavesAlone) {
    makePorts({QStringLiteral("a")});
    // One simulator serves all four cases.
    auto modem = modemOn(0, ModemSimulator::Mode::EchoOn);
    enum class Expect { Nothing, Scan, Probe };
    struct Case {
        const char *smsOn;
        QString stored;
        bool openFirst;
        Expect expect;
    } cases[] = {
        {"False", QStringLiteral("elsewhere"), false, Expect::Nothing},
        {"True", QStringLiteral("elsewhere"), false, Expect::Scan},
        {"True", port(0), false, Expect::Probe},
        {"True", port(0), true, Expect::Nothing},
    };
    // Each case starts with SMS on and port(0) stored, so the constructor selects port(0); the
    // settings are then changed to what the click should find.
    for (const Case &c : cases) {
        set("CB_motion_sms", QStringLiteral("True"));
        set("E_motion_comport", port(0));
        GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);
        if (c.openFirst) gsm.openAtStartUp();
        ASSERT_EQ(gsm.selectedPortText(), port(0));
        set("CB_motion_sms", QString::fromLatin1(c.smsOn));
        set("E_motion_comport", c.stored);
        QSignalSpy scans(&gsm, &GsmModem::scanFinished);
        QSignalSpy probes(&gsm, &GsmModem::probeFinished);
        // With alarms off the click does nothing. With alarms on, a stored port other than the
        // selection starts a scan, the selected port gets a probe while closed, and an open port
        // is left alone.
        gsm.smsAlarmToggled();
        // busy() is already true on return whenever work was started.
        EXPECT_EQ(gsm.busy(), c.expect != Expect::Nothing);
        ASSERT_TRUE(waitIdle(gsm));
        EXPECT_EQ(scans.count(), c.expect == Expect::Scan ? 1 : 0);
        EXPECT_EQ(probes.count(), c.expect == Expect::Probe ? 1 : 0);
    }
}

TEST_F(GsmModemTest, TestMessageOpensThePortAndEndsWithAttention) {
    makePorts({QStringLiteral("a")});
    // EchoOff: the send path, unlike the probe, does not need the echo.
    auto modem = modemOn(0, ModemSimulator::Mode::EchoOff);
    set("E_motion_comport", port(0));
    GsmModem gsm(ctx_.settings, ctx_.texts, ctx_.log);  // E_mobile_no empty: the test button sends all the same
    ASSERT_FALSE(gsm.isOpen());
    // The test button opens the closed port itself and sends the "test message" text even to the
    // empty number, as AT+CMGS="".
    gsm.sendTestSms();
    ASSERT_TRUE(waitIdle(gsm));
    ASSERT_TRUE(waitUntil([&] { return modem->received().endsWith("AT\r"); }));
    EXPECT_TRUE(gsm.isOpen());
    // A plain AT follows the body.
    EXPECT_EQ(modem->received(), QByteArray("AT+CMGF=1\rAT+CMGS=\"\"\rtest message\x1a\rAT\r"));
    const auto bursts = modem->bursts();
    ASSERT_EQ(bursts.size(), 3u);
    // The first pause is checked here at 90 ms, against 190 ms for alarms.
    EXPECT_GE(bursts[1].atMs - bursts[0].atMs, 90);
    EXPECT_GE(bursts[2].atMs - bursts[1].atMs, 490);
    EXPECT_EQ(modem->lastMessage(), QStringLiteral("test message"));
}

}  // namespace
}  // namespace vc
