/*
 * Checks the three AT helpers on their own: sendCommand builds the AT+CMGS line for a phone
 * number, messageBody ends an SMS text with Ctrl-Z and CR, and readProbeReply judges the reply to
 * AT+CGMI.
 */
#include <gtest/gtest.h>

#include "notify/print_qt.h"
#include "notify/sms/at_commands.h"

namespace vc::at {
namespace {

// Quotes in the number are doubled, so "12\"34" becomes 12""34 between the outer quotes, and
// control bytes such as CR, LF, 0x1a, 0x1b and 0x7f are dropped, so "112\rATD999;" cannot start a
// second command.
TEST(AtCommands, NumberStaysOneQuotedStringAndOneCommandLine) {
    struct Case {
        const char *number;
        QByteArray expected;
    } cases[] = {
        {"+491701234567", "AT+CMGS=\"+491701234567\"\r"},
        {"", "AT+CMGS=\"\"\r"},
        {"12\"34", "AT+CMGS=\"12\"\"34\"\r"},
        {"1\";+CMGF=0;\"", "AT+CMGS=\"1\"\";+CMGF=0;\"\"\"\r"},
        {"112\rATD999;", "AT+CMGS=\"112ATD999;\"\r"},
        {"0\n1\x1a" "2\x1b" "3\x7f", "AT+CMGS=\"0123\"\r"},
    };
    for (const Case &c : cases) {
        const QByteArray cmd = sendCommand(QString::fromLatin1(c.number));
        EXPECT_EQ(cmd, c.expected) << c.number;
        // Quotes pair up: whatever the number holds lies inside quoted text, and the only
        // CR is the one that ends the command.
        EXPECT_EQ(cmd.count('"') % 2, 0) << c.number;
        EXPECT_EQ(cmd.count('\r'), 1) << c.number;
    }
}

TEST(AtCommands, MessageBodyEndsOnlyAtItsOwnCtrlZ) {
    EXPECT_EQ(messageBody(QStringLiteral("Cam 3(Door)")), QByteArray("Cam 3(Door)\x1a\r"));
    // Ctrl-Z and ESC inside the text are removed while CR stays, so only the appended 0x1a ends
    // the body.
    EXPECT_EQ(messageBody(QString::fromLatin1("a\x1a" "ATD112;\r\x1b" "b")),
              QByteArray("aATD112;\rb\x1a\r"));
    // ü goes out as its single Latin-1 byte 0xfc.
    EXPECT_EQ(messageBody(QString::fromUtf8("T\u00fcr")), QByteArray("T\xfcr\x1a\r"));
}

// The reply must begin with the AT+CGMI echo and hold no ERROR in any letter case; the
// manufacturer is the line after the echo, and a missing OK still counts.
TEST(AtCommands, ProbeReplyNeedsTheEchoAndNoError) {
    struct Case {
        QByteArray reply;
        bool present;
        const char *name;
    } cases[] = {
        {"AT+CGMI\r\r\nSIMCOM_Ltd\r\n\r\nOK\r\n", true, "SIMCOM_Ltd"},
        {"AT+CGMI\r\r\nWavecom", true, "Wavecom"},
        {"\r\nSIMCOM_Ltd\r\n\r\nOK\r\n", false, ""},  // echo off
        {"AT+CGMI\r\r\nERROR\r\n", false, ""},
        {"AT+CGMI\r\r\nerror\r\n", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        const ProbeReply r = readProbeReply(c.reply);
        EXPECT_EQ(r.present, c.present) << c.reply.toStdString();
        EXPECT_EQ(r.manufacturer, QString::fromLatin1(c.name)) << c.reply.toStdString();
    }
}

}  // namespace
}  // namespace vc::at
