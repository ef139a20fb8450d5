/*
 * Tests how SystemSettings stores its value list in system.dat: as upper-case hex of DES-ECB
 * cipher text with zero padding, readable by its owner only. A load fills missing or empty values
 * with defaults, refuses a broken file without filling any, and leaves the file as it found it. A
 * round trip through the openssl command line shows the format is plain DES-ECB, and the key can
 * come from the environment.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "settings/des_cipher.h"
#include "settings/system_settings.h"

using vc::DesCipher;
using vc::SystemSettings;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// DES-ECB through OpenSSL, the standard tool an operator or auditor would use.
QByteArray openssl(const QStringList &extra, const QByteArray &input) {
    QProcess p;
    // -nopad leaves padding to the caller, so the input must already fill whole 8-byte blocks; the
    // legacy provider supplies DES, and -K takes the first eight key bytes as hex, the only ones
    // the cipher uses.
    QStringList args{"enc", "-des-ecb", "-nopad", "-provider", "legacy", "-provider", "default",
                     "-K", QString::fromLatin1(QByteArray("Qorvathi").toHex())};
    p.start(QStringLiteral("openssl"), args + extra);
    p.write(input);
    p.closeWriteChannel();
    // If openssl is absent or fails, the output is empty, which the format test turns into a clear
    // failure.
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

}  // namespace

TEST(SystemSettings, SaveThenLoadKeepsEveryLineAndFillsDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.dat");
    SystemSettings out;
    // A password holding a non-ASCII letter, a quote and '=', an empty value, and a flag stored
    // with a value other than its default.
    out.list().setText(QStringLiteral("E_smtp=mail.example.com\r\nE_pass1=pä'ss=word\r\nE_email_size=\r\nRB_rec_advanced=True"));
    ASSERT_TRUE(out.saveFile(path));

    const QByteArray hex = readAll(path);
    // Each 8-byte cipher block becomes 16 hex digits.
    EXPECT_EQ(hex.size() % 16, 0);
    EXPECT_TRUE(QByteArray::fromHex(hex).toHex().toUpper() == hex) << "only upper-case hex digits";
    // Of the three read bits, only the owner's may be set.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::ReadUser), QFile::ReadUser)
        << "passwords inside: readable by its owner only";

    SystemSettings in;
    ASSERT_TRUE(in.loadFile(path));
    EXPECT_EQ(in.value("e_pass1"), QStringLiteral("pä'ss=word"));
    EXPECT_EQ(in.value("E_email_size"), QStringLiteral("5000"));  // empty value filled
    EXPECT_EQ(in.value("E_ftp_size"), QStringLiteral("5000"));    // missing key filled
    EXPECT_EQ(in.value("CBox_SenCam7"), QStringLiteral("-1"));
    EXPECT_EQ(in.value("E_split_size"), QStringLiteral("2"));
    EXPECT_EQ(in.value("RB_rec_default"), QStringLiteral("True"));
    EXPECT_EQ(in.value("RB_rec_advanced"), QStringLiteral("True"));  // stored value kept
}

TEST(SystemSettings, BrokenOrMissingFilesFailWithoutDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.dat");
    QString error;
    SystemSettings missing;
    // A failed load leaves no defaults behind, so E_email_size stays absent.
    EXPECT_FALSE(missing.loadFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("no such file"));
    EXPECT_EQ(missing.value("E_email_size"), QString());

    SystemSettings edited;
    edited.list().setText("E_smtp=x");
    ASSERT_TRUE(edited.saveFile(path));
    const QByteArray saved = readAll(path);
    writeAll(path, saved + "\r\n");  // a text editor added a line break: no damage
    SystemSettings withLineBreak;
    EXPECT_TRUE(withLineBreak.loadFile(path));
    EXPECT_EQ(withLineBreak.value("E_smtp"), QStringLiteral("x"));

    // Dropping the last two hex digits removes one byte, so the data no longer fills whole blocks.
    // Text enciphered with the right key but holding no name=value line is refused in the same way
    // as text under a wrong key.
    const struct {
        QByteArray bytes;
        const char *problem;
    } broken[] = {
        {saved + "\r\nE_smtp=y", "not hexadecimal text"},
        {saved.left(saved.size() - 2), "cut short"},
        {QByteArray(), "empty"},
        {" \r\n", "empty"},
        {DesCipher().encryptHex("E_smtp=x\r\n", "otherkey"), "cannot be deciphered"},
        {DesCipher().encryptHex("no settings here", SystemSettings::cipherKey()), "cannot be deciphered"},
        {QByteArray(300 * 1024, 'A'), "larger than"},
    };
    for (const auto &b : broken) {
        writeAll(path, b.bytes);
        SystemSettings in;
        EXPECT_FALSE(in.loadFile(path, &error)) << b.problem;
        EXPECT_TRUE(error.startsWith(QLatin1String(b.problem))) << error.toStdString();
        EXPECT_EQ(in.value("E_email_size"), QString());
        EXPECT_EQ(readAll(path), b.bytes) << "reading changes nothing";
    }

    SystemSettings none;
    // clear() removes even the one empty line that a fresh list holds, so the saved file is zero
    // bytes long.
    none.list().clear();
    ASSERT_TRUE(none.saveFile(path));
    EXPECT_TRUE(readAll(path).isEmpty());
}

TEST(SystemSettings, ARefusedListIsNeverSaved) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.dat");
    writeAll(path, "kept");
    SystemSettings s;
    // Once saves are refused, saveFile fails with the given reason and leaves the file on disk as
    // it was.
    s.refuseSaves("the file could not be read");
    QString error;
    EXPECT_FALSE(s.saveFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("the file could not be read"));
    EXPECT_EQ(readAll(path), "kept");
}

TEST(SystemSettings, FileIsStandardDesEcbBothWays) {
    QTemporaryDir dir;
    const QString path = dir.filePath("system.dat");
    SystemSettings out;
    out.list().setText("SYS_last_view=9\r\nWINDOW_Left=10");
    ASSERT_TRUE(out.saveFile(path));
    const QByteArray plain = openssl({"-d"}, QByteArray::fromHex(readAll(path)));
    ASSERT_FALSE(plain.isEmpty()) << "openssl with the legacy provider is needed";
    const QByteArray expected("SYS_last_view=9\r\nWINDOW_Left=10\r\n");
    // The saved text ends its last line with CR LF and is zero-padded to whole blocks: 33 bytes
    // here, so 7 zero bytes make 40.
    EXPECT_EQ(plain, expected + QByteArray(8 - expected.size() % 8, '\0'));

    const QByteArray text("E_smtp=relay.example.org\r\nCB_NoOsb=True\r\n");
    QByteArray padded = text;
    while (padded.size() % 8) padded.append('\0');
    // In the other direction, openssl enciphers zero-padded text, and the hex is written in upper
    // case, as saveFile writes it.
    writeAll(path, openssl({}, padded).toHex().toUpper());
    SystemSettings in;
    ASSERT_TRUE(in.loadFile(path));
    EXPECT_EQ(in.value("E_smtp"), QStringLiteral("relay.example.org"));
    EXPECT_TRUE(in.flag("CB_NoOsb"));
}

TEST(SystemSettings, KeyComesFromTheEnvironment) {
    EXPECT_EQ(SystemSettings::cipherKey(), QByteArray("Qorvathin"));
    // The variable is set and then unset within the test, so later tests see the built-in key
    // again; EXPECT does not stop the test, so the unset runs even after a failure.
    qputenv("VIGILCORE_SETTINGS_KEY", "another");
    EXPECT_EQ(SystemSettings::cipherKey(), QByteArray("another"));
    qunsetenv("VIGILCORE_SETTINGS_KEY");
}
