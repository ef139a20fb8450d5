// The headless box's command line: settings checked against the table and written as the
// station writes them, refused while a station runs; web users added and removed, picked
// up by a running console.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/instance_lock.h"
#include "settings/system_settings.h"
#include "web_fixture.h"

namespace vc {
namespace {

// Exit code, standard output and standard error of one run of the tool; code starts at -1 until a
// run fills it.
struct ToolRun {
    int code = -1;
    QString out, err;
};

// Runs the headless binary with VIGILCORE_HOME set to `home`, so each call works on that folder
// alone. `input` goes to standard input, which is then closed: a command reading a password meets
// end of input instead of blocking until the 30-second limit.
ToolRun headless(const QString &home, const QStringList &arguments, const QByteArray &input = QByteArray()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIGILCORE_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VIGILCORE_HEADLESS_BINARY), arguments);
    p.waitForStarted(10000);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return ToolRun{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Every case runs --set and then a separate --get, so what is checked is what was stored, not what
// the tool echoed. A refused assignment keeps the earlier value, so the cases depend on their
// order: "E_web_port=0" exits 1 and --get still prints 9443 from the case before it. Key names
// match regardless of case ("cb_web_on=off" stores False under CB_web_on).
TEST(HeadlessCommandLine, SettingsAreCheckedAgainstTheTableAndWrittenAsTheStationWritesThem) {
    QTemporaryDir home;
    struct Case {
        const char *assignment;
        int code;
        const char *key, *stored;  // what --get KEY then prints
    };
    const Case cases[] = {
        {"CB_web_on=true", 0, "CB_web_on", "True"},
        {"cb_web_on=off", 0, "CB_web_on", "False"},
        {"CB_web_on=maybe", 1, "CB_web_on", "False"},
        {"E_web_port=9443", 0, "E_web_port", "9443"},
        {"E_web_port=0", 1, "E_web_port", "9443"},
        {"E_web_port=65536", 1, "E_web_port", "9443"},
        {"E_web_port=84x3", 1, "E_web_port", "9443"},
        {"E_smtp=mail.example.net", 0, "E_smtp", "mail.example.net"},
        {"E_smtp=two\nlines", 1, "E_smtp", "mail.example.net"},
        {"CB_Gcam3=5", 0, "CB_Gcam3", "5"},
        {"CB_Gcam3=9", 1, "CB_Gcam3", "5"},
        {"E_no_such_key=1", 1, "E_web_idle", "30"},
        {"no equals sign", 1, "E_web_idle", "30"},
    };
    for (const Case &c : cases) {
        const ToolRun set = headless(home.path(), {QStringLiteral("--set"), QString::fromUtf8(c.assignment)});
        EXPECT_EQ(set.code, c.code) << c.assignment << ": " << set.err.toStdString();
        // Every refusal is reported on standard error with the tool's name in front.
        if (c.code != 0) EXPECT_TRUE(set.err.contains(QLatin1String("vigilcore-headless: "))) << c.assignment;
        const ToolRun get = headless(home.path(), {QStringLiteral("--get"), QLatin1String(c.key)});
        EXPECT_EQ(get.out.trimmed(), QLatin1String(c.stored)) << c.assignment;
    }
    // The file is the station's own: enciphered, its owner's alone, and read by a station.
    SystemSettings loaded;
    // SystemSettings reads the file the tool wrote, so both use the same format.
    ASSERT_TRUE(loaded.loadFile(home.filePath("Profile/system.dat")));
    EXPECT_EQ(loaded.value(QStringLiteral("E_web_port")), QStringLiteral("9443"));
    EXPECT_EQ(loaded.value(QStringLiteral("E_smtp")), QStringLiteral("mail.example.net"));
    const QFileDevice::Permissions modes = QFile::permissions(home.filePath("Profile/system.dat"));
    EXPECT_TRUE(modes.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // 0x0077 covers Qt's group and others read, write and execute bits; any of them set fails.
    EXPECT_EQ(int(modes & 0x0077), 0) << "group or others may read it";
    const ToolRun list = headless(home.path(), {QStringLiteral("--list-settings")});
    EXPECT_EQ(list.code, 0);
    EXPECT_TRUE(list.out.contains(QLatin1String("\nE_web_port=9443\n")));
}

// While the inner scope holds the folder's InstanceLock, --set must refuse and create no settings
// file. Once it is released, a settings file that cannot be parsed must also make --set fail and
// keep its bytes as they were.
TEST(HeadlessCommandLine, SettingIsRefusedWhileAStationRunsOnTheFolderAndAnUnreadableFileIsKept) {
    QTemporaryDir home;
    {
        InstanceLock running(home.path());
        ASSERT_TRUE(running.acquire());
        const ToolRun set = headless(home.path(), {QStringLiteral("--set"), QStringLiteral("CB_web_on=True")});
        EXPECT_EQ(set.code, 1);
        EXPECT_TRUE(set.err.contains(QLatin1String("a station is running"))) << set.err.toStdString();
        EXPECT_FALSE(QFile::exists(home.filePath("Profile/system.dat")));
    }
    // The refused run created nothing, so the Profile folder may not exist yet.
    QDir().mkpath(home.filePath("Profile"));
    QFile garbage(home.filePath("Profile/system.dat"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a settings file at all");
    garbage.close();
    const ToolRun set = headless(home.path(), {QStringLiteral("--set"), QStringLiteral("CB_web_on=True")});
    EXPECT_EQ(set.code, 1);
    EXPECT_TRUE(set.err.contains(QLatin1String("cannot be read"))) << set.err.toStdString();
    QFile again(home.filePath("Profile/system.dat"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("not a settings file at all"));
}

// The tool and the fixture's running console share one station folder; users the tool writes there
// must work in the console without a restart.
TEST(HeadlessCommandLine, AUserAddedFromTheCommandLineLogsInToTheRunningConsole) {
    testing::WebFixture f({}, QString(), false);
    const QString home = f.station.dir.path();
    struct Case {
        QStringList arguments;
        QByteArray input;
        int code;
    };
    // Order matters: the second boss fails only because the first was added, and each refused
    // guest (unknown role, a name with a space, a short password, no input) leaves the name free
    // for the last guest case.
    const Case cases[] = {
        {{"--add-user", "boss", "--role", "admin"}, "a-long-password\n", 0},
        {{"--add-user", "boss", "--role", "admin"}, "another-password\n", 1},  // exists already
        {{"--add-user", "guest", "--role", "owner"}, "a-long-password\n", 1},
        {{"--add-user", "bad name", "--role", "viewer"}, "a-long-password\n", 1},
        {{"--add-user", "guest", "--role", "viewer"}, "short\n", 1},
        {{"--add-user", "guest", "--role", "viewer"}, "", 1},
        {{"--add-user", "guest", "--role", "viewer"}, "guest-password\n", 0},
        {{"--remove-user", "nobody"}, "", 1},
    };
    for (const Case &c : cases) {
        const ToolRun r = headless(home, c.arguments, c.input);
        EXPECT_EQ(r.code, c.code) << c.arguments.join(u' ').toStdString() << ": " << r.err.toStdString();
    }
    auto client = f.newClient();
    EXPECT_TRUE(client->login(QStringLiteral("boss"), QStringLiteral("a-long-password")));
    EXPECT_EQ(client->get(QStringLiteral("/status")).status, 200);
    auto guest = f.newClient();
    EXPECT_TRUE(guest->login(QStringLiteral("guest"), QStringLiteral("guest-password")));
    // Removing guest must end its open session at once, while boss's session keeps working.
    EXPECT_EQ(headless(home, {QStringLiteral("--remove-user"), QStringLiteral("guest")}).code, 0);
    // The removed user's session goes with the user.
    EXPECT_EQ(guest->get(QStringLiteral("/api/status")).status, 401);
    EXPECT_EQ(client->get(QStringLiteral("/api/status")).status, 200);
}

}  // namespace
}  // namespace vc
