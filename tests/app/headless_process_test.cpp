// The station as an operator or a service manager runs it: a separate headless process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "settings/des_cipher.h"
#include "settings/interface_texts.h"
#include "settings/value_list.h"
#include "support/wait.h"

namespace {

// The two ways to run a station without windows: the window program told so, and the
// program built from the core alone.
struct HeadlessProgram {
    const char *name;
    const char *binary;
    QStringList arguments;
};
const HeadlessProgram kPrograms[] = {{"WindowProgramToldHeadless", VIGILCORE_BINARY, {QStringLiteral("--headless")}},
                                     {"CoreOnlyProgram", VIGILCORE_HEADLESS_BINARY, {}}};

struct HeadlessStation {
    QProcess process;
    HeadlessStation(const QString &home, const HeadlessProgram &program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIGILCORE_HOME", home);
        env.insert("VIGILCORE_VOLUMES", home);
        process.setProcessEnvironment(env);
        process.start(QString::fromLocal8Bit(program.binary), program.arguments);
    }
    // Waits until the station printed `text` on stdout (now or before).
    bool waitFor(const QString &text, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardOutput();
            if (QString::fromUtf8(seen).contains(text)) return true;
        }
        return false;
    }
    QByteArray seen;
    int terminate() {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
};

QStringList tables(const QString &db) {
    sqlite3 *h = nullptr;
    QStringList out;
    sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

}  // namespace

class HeadlessStationTest : public ::testing::TestWithParam<HeadlessProgram> {};

TEST_P(HeadlessStationTest, FirstStartSecondInstanceAndTermination) {
    QTemporaryDir home;
    HeadlessStation first(home.path(), GetParam());
    ASSERT_TRUE(first.process.waitForStarted());
    vc::InterfaceTexts texts;
    ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/default.lan")));
    ASSERT_TRUE(first.waitFor(texts.msg("log_sys_first_start"))) << "the plain first-start line";
    EXPECT_FALSE(first.seen.contains(": ***** ")) << "no settings error at a first start";
    EXPECT_TRUE(QDir(home.filePath("Cache/email")).exists());
    EXPECT_TRUE(QDir(home.filePath("Cache/ftp")).exists());
    // The event log's writer thread makes the tables a moment after the first line.
    const QStringList expectedTables{"Camera", "Sensor", "System"};
    EXPECT_TRUE(vc::testing::waitUntil([&] { return tables(home.filePath("Log.db")) == expectedTables; }, 5000))
        << tables(home.filePath("Log.db")).join(' ').toStdString();

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIGILCORE_HOME", home.path());
    second.setProcessEnvironment(env);
    second.start(QString::fromLocal8Bit(GetParam().binary), GetParam().arguments);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Another instance of program is running!"));
    EXPECT_EQ(first.process.state(), QProcess::Running);

    EXPECT_EQ(first.terminate(), 0);
    QFile file(home.filePath("Profile/system.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    vc::DesCipher des;
    vc::ValueList saved;
    saved.setText(QString::fromUtf8(des.decryptHex(file.readAll(), "Qorvathin")));
    EXPECT_EQ(saved.value("SYS_last_view"), QStringLiteral("16"));
    for (const char *key : {"WINDOW_Left", "WINDOW_Top", "WINDOW_Width", "WINDOW_Height", "SYS_last_log"})
        EXPECT_FALSE(saved.value(key).isEmpty()) << key;

    // The next start reads the saved settings: no settings error this time.
    HeadlessStation again(home.path(), GetParam());
    ASSERT_TRUE(again.waitFor(QStringLiteral("System started")));
    EXPECT_EQ(again.terminate(), 0);
}

// Without a window there is no splash to show for two seconds: the cameras start, and the
// station reports ready, as soon as the start-up is done.
TEST_P(HeadlessStationTest, ReadyWithoutWaitingForASplash) {
    QTemporaryDir home;
    HeadlessStation station(home.path(), GetParam());
    ASSERT_TRUE(station.waitFor(QStringLiteral("System started")));
    QElapsedTimer sinceStarted;
    sinceStarted.start();
    ASSERT_TRUE(station.waitFor(QStringLiteral("System ready."), 10000));
    // The splash would hold it 2000 ms; the margin is for a loaded machine.
    EXPECT_LT(sinceStarted.elapsed(), 1900) << "the camera pass waited for a splash window";
    EXPECT_EQ(station.terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HeadlessStationTest, ::testing::ValuesIn(kPrograms),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HeadlessStation, HelpAndVersion) {
    QProcess p;
    p.start(QStringLiteral(VIGILCORE_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains(VIGILCORE_VERSION));
    p.start(QStringLiteral(VIGILCORE_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_TRUE(p.readAllStandardOutput().contains("--headless"));
}
