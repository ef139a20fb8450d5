// The remote command language as a table: command texts, the exact replies, the switches
// turned and the lines logged.
#include <gtest/gtest.h>

#include "remote/command_interpreter.h"
#include "remote/every_code.h"
#include "remote/fake_station.h"

namespace vc {
namespace {

using testing::FakeStation;

// Mixed letter case lets the tests tell an exact match from a case-blind one: kCode.toUpper() and
// kCode.toLower() both differ from it.
const QString kCode = QStringLiteral("Xy7#code");
// runCommand prepends this to every line it logs; the loop below adds it to each Case.logged entry
// before comparing.
const QString kPrefix = QStringLiteral("CMD: ");
// Each CAMERA group has three digits and each SENSOR group one; a default FakeStation has
// everything off, so every digit is 0.
const QString kIdleStatus = QStringLiteral(
    "CAMERA[000][000][000][000][000][000][000][000][000][000][000][000][000][000][000][000]"
    "SENSOR[0][0][0][0][0][0][0][0]\n");

// One table row: the text sent, the exact reply, the FakeStation calls in order, and the lines
// logged.
struct Case {
    const char *name;
    QString text;
    QString reply;
    QStringList calls;
    QStringList logged;  // without the prefix
};

TEST(runCommand, CommandTable) {
    const Case cases[] = {
        {"a code token alone commands nothing", kCode + ";", "INVALID COMMAND!", {}, {}},
        {"no final semicolon: the token is ignored", kCode + ";MAIL[0]", "INVALID COMMAND!", {}, {}},
        {"snapshot", kCode + ";MAIL[0];", "COMMAND OK: MAIL[0]\n", {"snap 0"}, {"MAIL[0]"}},
        {"lower case, spaces and control characters trimmed", kCode + "; \tmail[3][12]\r\n;",
         "COMMAND OK: MAIL[3][12]\n", {"snap 3", "snap 12"}, {" \tmail[3][12]\r\n"}},
        {"two commands, two lines", kCode + ";FTP_ON[0][2];REC_START[1];",
         "COMMAND OK: FTP_ON[0][2]\nCOMMAND OK: REC_START[1]\n", {"ftp 0", "ftp 2", "rec 1 <REMOTE>"},
         {"FTP_ON[0][2]", "REC_START[1]"}},
        {"a word without a slot acts on no camera", kCode + ";CAM_ARM;", "COMMAND OK: CAM_ARM\n", {}, {"CAM_ARM"}},
        {"[1] is not [10]", kCode + ";CAM_ARM[10];", "COMMAND OK: CAM_ARM[10]\n", {"arm 10"}, {"CAM_ARM[10]"}},
        {"a slot out of range is nobody", kCode + ";CAM_ARM[16][-1];", "COMMAND OK: CAM_ARM[16][-1]\n", {},
         {"CAM_ARM[16][-1]"}},
        {"off switches leave what is off", kCode + ";FTP_OFF[4];CAM_DISARM[4];REC_STOP[4];",
         "COMMAND OK: FTP_OFF[4]\nCOMMAND OK: CAM_DISARM[4]\nCOMMAND OK: REC_STOP[4]\n", {},
         {"FTP_OFF[4]", "CAM_DISARM[4]", "REC_STOP[4]"}},
        {"surrounding text is allowed", kCode + ";please REC_START[5] now;", "COMMAND OK: PLEASE REC_START[5] NOW\n",
         {"rec 5 <REMOTE>"}, {"please REC_START[5] now"}},
        {"the first word in the list wins", kCode + ";REC_STOP MAIL[6];", "COMMAND OK: REC_STOP MAIL[6]\n",
         {"snap 6"}, {"REC_STOP MAIL[6]"}},
        {"a misspelt word is skipped", kCode + ";REC_STRAT[0];", "INVALID COMMAND!", {}, {"REC_STRAT[0]"}},
        {"status", kCode + ";system_status;", kIdleStatus, {}, {"system_status"}},
        {"report", kCode + ";REPORT;", "COMMAND OK: REPORT\n", {"report"}, {"REPORT"}},
        {"the code may come last", "MAIL[1];" + kCode + ";", "COMMAND OK: MAIL[1]\n", {"snap 1"}, {"MAIL[1]"}},
        {"a token holding the code is not logged", kCode + " MAIL[2];", "COMMAND OK: " + kCode.toUpper() + " MAIL[2]\n",
         {"snap 2"}, {}},
    };
    // A fresh FakeStation per row keeps one row's calls, logged lines and switch states out of the
    // next.
    for (const Case &c : cases) {
        FakeStation station;
        const QString reply = runCommand(c.text, kCode, kPrefix, station);
        EXPECT_EQ(reply, c.reply) << c.name;
        EXPECT_EQ(station.calls, c.calls) << c.name;
        QStringList logged;
        for (const QString &l : c.logged) logged << kPrefix + l;
        EXPECT_EQ(station.logged, logged) << c.name;
        // Even when a token holds the code, as in the last row, no logged line may contain it;
        // that row expects nothing logged at all.
        for (const QString &line : station.logged) EXPECT_FALSE(line.contains(kCode)) << c.name;
    }
}

// Upload 0, arm 1 and rec 2 start on, so each ON command calls only for the slot that is off. In
// the second run, ftp 1, arm 0 and rec 1 are also expected, because the first run's calls left
// them on in the fake station.
TEST(runCommand, SwitchesActOnlyInTheOtherState) {
    FakeStation station;
    station.upload[0] = station.arm[1] = station.rec[2] = true;
    EXPECT_EQ(runCommand(kCode + ";FTP_ON[0][1];CAM_ARM[0][1];REC_START[1][2];", kCode, kPrefix, station),
              "COMMAND OK: FTP_ON[0][1]\nCOMMAND OK: CAM_ARM[0][1]\nCOMMAND OK: REC_START[1][2]\n");
    EXPECT_EQ(station.calls, QStringList({"ftp 1", "arm 0", "rec 1 <REMOTE>"}));
    station.calls.clear();
    runCommand(kCode + ";FTP_OFF[0][1];CAM_DISARM[0][1];REC_STOP[1][2];", kCode, kPrefix, station);
    EXPECT_EQ(station.calls, QStringList({"ftp 0", "ftp 1", "arm 0", "arm 1", "rec 1 <REMOTE>", "rec 2 <REMOTE>"}));
}

// The three digits of a camera group are upload, recording and armed, in that order: upload[0]
// gives [100], rec[1] gives [010] and arm[15] gives [001]. Sensors 0 and 7 set the first and last
// SENSOR digits.
TEST(runCommand, StatusTextShowsEachLight) {
    FakeStation station;
    station.upload[0] = true;
    station.rec[1] = true;
    station.arm[15] = true;
    station.sensor[0] = station.sensor[7] = true;
    EXPECT_EQ(runCommand(kCode + ";SYSTEM_STATUS;", kCode, kPrefix, station),
              "CAMERA[100][010][000][000][000][000][000][000][000][000][000][000][000][000][000][001]"
              "SENSOR[1][0][0][0][0][0][0][1]\n");
}

// Only live cameras are listed, as port:title. Camera 1 has a port but is not live, so 10001 is
// absent.
TEST(runCommand, RemoteViewListsConnectedCamerasAndSwitchesTheirStreamsOn) {
    FakeStation station;
    station.live[0] = station.live[2] = true;
    station.port[0] = 10000;
    station.port[1] = 10001;
    station.port[2] = 10002;
    station.titles[0] = "Gate";
    station.titles[2] = "Yard";
    EXPECT_EQ(runCommand(kCode + ";REMOTE_VIEW;", kCode, kPrefix, station), "REMOTE_VIEW;10000:Gate;10002:Yard;");
    EXPECT_EQ(station.calls, QStringList({"stream 0", "stream 2"}));
    // The reply built before it goes behind the "REMOTE_VIEW;" mark.
    station.calls.clear();
    EXPECT_EQ(runCommand(kCode + ";MAIL[0];REMOTE_VIEW;", kCode, kPrefix, station),
              "REMOTE_VIEW;COMMAND OK: MAIL[0]\n10000:Gate;10002:Yard;");
    EXPECT_EQ(station.calls, QStringList({"snap 0"})) << "a stream already on is left alone";
}

// An empty code matches no text, so nothing is hidden: the command is still logged in full under
// the prefix.
TEST(runCommand, EmptyCodeHidesNothingAndIsInNoText) {
    EXPECT_FALSE(containsCode("anything", ""));
    EXPECT_TRUE(containsCode("a Xy7#code b", kCode));
    EXPECT_FALSE(containsCode("a xy7#code b", kCode)) << "the code is looked for with its letter case";
    FakeStation station;
    runCommand("MAIL[0];", QString(), kPrefix, station);
    EXPECT_EQ(station.logged, QStringList({kPrefix + "MAIL[0]"}));
}

// The code is a password: it lets a text in only as the whole first token.
TEST(HoldsCodeToken, OnlyTheWholeFirstToken) {
    // Each text is checked against kCode alone; the code counts only when, trimmed of spaces and
    // control characters, it is the whole first ";"-ended token.
    const struct {
        QString text;
        bool holds;
    } cases[] = {
        {kCode + ";", true},
        {kCode + ";SYSTEM_STATUS;", true},
        {" \t" + kCode + " \r\n;REPORT;", true},  // spaces and control characters around it
        {kCode, false},                              // no ";": no token
        {kCode + "x;", false},                       // inside a longer token
        {"x" + kCode + ";", false},
        {"SYSTEM_STATUS;" + kCode + ";", false},     // not in its place
        {"Re: " + kCode + ";REPORT;", false},
        {kCode.toUpper() + ";", false},              // letter case counts
        {kCode.left(kCode.size() - 1) + ";", false}, // a prefix of the code
        {";", false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(holdsCodeToken(c.text, kCode), c.holds) << c.text.toStdString();
    // An empty code is never held, even by a first token that is itself empty.
    EXPECT_FALSE(holdsCodeToken(";", "")) << "an empty code is no code";
    // The first token " " trims to empty, just as the blank code does, yet it still does not
    // match.
    EXPECT_FALSE(holdsCodeToken(" ;SYSTEM_STATUS;", " ")) << "nor is a blank one";
}

// The digit string contains 4711 (checked below), but not as the whole first token, so no
// arrangement of every four-digit code gets a text accepted.
TEST(HoldsCodeToken, ATextHoldingEveryFourDigitCodeIsNoCode) {
    const QString code = QStringLiteral("4711");
    const QString digits = testing::everyFourDigitCodeAsOneString();
    ASSERT_EQ(digits.size(), 10003);
    ASSERT_TRUE(digits.contains(code));
    EXPECT_FALSE(holdsCodeToken(digits + ";SYSTEM_STATUS;", code));
    EXPECT_FALSE(holdsCodeToken("SYSTEM_STATUS;" + digits + ";", code));
    // Here every code is its own token, 4711; among them, but none is the first token of the text,
    // so the text is refused as one guess.
    const QString tokens = testing::everyFourDigitCodeAsTokens();
    ASSERT_TRUE(tokens.contains(code + ";"));
    EXPECT_FALSE(holdsCodeToken("SYSTEM_STATUS;" + tokens, code)) << "one text is one guess";
    // The same code in the first-token place is still accepted, so the refusals above come from
    // placement, not from the code.
    EXPECT_TRUE(holdsCodeToken(code + ";SYSTEM_STATUS;", code));
}

}  // namespace
}  // namespace vc
