// sources.lst edited from the window: written whole and atomically with mode 0600 (it holds
// passwords), positions kept (profiles keep devices by position), bad entries refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "camera/capture/device_list.h"
#include "camera/sources_file.h"

namespace vc {
namespace {

struct SourcesFolder {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("sources.lst")); }
    void write(const QByteArray &text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    mode_t mode() const {
        struct stat st{};
        ::stat(QFile::encodeName(path()).constData(), &st);
        return st.st_mode & 0777;
    }
};

QStringList names(const SourcesFile &f) {
    QStringList out;
    for (const SourceEntry &e : f.entries()) out << e.name;
    return out;
}

}  // namespace

TEST(SourcesFile, AddAppendsEditKeepsThePlaceRemoveShiftsAndCommentsStay) {
    SourcesFolder folder;
    folder.write("# cameras\r\nGate=rtsp://a:b@10.0.0.1/s\r\n\r\nYard=http://10.0.0.2/mjpg\r\n");
    ::chmod(QFile::encodeName(folder.path()).constData(), 0644);
    SourcesFile f(folder.path());
    ASSERT_TRUE(f.load());
    ASSERT_TRUE(f.append({QStringLiteral("Door"), QStringLiteral("rtsp://10.0.0.3/live")}));
    ASSERT_TRUE(f.replace(0, {QStringLiteral("Gate"), QStringLiteral("rtsp://u:new@10.0.0.9/s")}));
    ASSERT_TRUE(f.save());
    EXPECT_EQ(folder.read(), QByteArray("# cameras\r\nGate=rtsp://u:new@10.0.0.9/s\r\n\r\nYard=http://10.0.0.2/mjpg\r\n"
                                        "Door=rtsp://10.0.0.3/live\r\n"));
    EXPECT_EQ(folder.mode(), mode_t(0600)) << "the list holds passwords";
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral(".new")));

    // The device list reads the same order back.
    const auto parsed = parseSourcesList(QString::fromUtf8(folder.read()));
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed[2].first, QStringLiteral("Door"));

    SourcesFile again(folder.path());
    ASSERT_TRUE(again.load());
    ASSERT_TRUE(again.remove(1));
    EXPECT_EQ(names(again), (QStringList{QStringLiteral("Gate"), QStringLiteral("Door")}));
}

TEST(SourcesFile, AMissingFileStartsEmptyAndIsCreatedPrivate) {
    SourcesFolder folder;
    SourcesFile f(folder.path());
    ASSERT_TRUE(f.load());
    EXPECT_TRUE(f.entries().isEmpty());
    ASSERT_TRUE(f.append({QStringLiteral("Cam"), QStringLiteral("rtsp://x:y@h/")}));
    ASSERT_TRUE(f.save());
    EXPECT_EQ(folder.mode(), mode_t(0600));
    EXPECT_EQ(folder.read(), QByteArray("Cam=rtsp://x:y@h/\r\n"));
}

TEST(SourcesFile, BadEntriesAreRefusedAndChangeNothing) {
    SourcesFolder folder;
    folder.write("Gate=rtsp://h/\r\nYard=rtsp://h2/\r\n");
    const struct {
        const char *what;
        SourceEntry entry;
    } cases[] = {
        {"empty name", {QString(), QStringLiteral("rtsp://h/")}},
        {"blank name", {QStringLiteral("   "), QStringLiteral("rtsp://h/")}},
        {"empty URL", {QStringLiteral("New"), QString()}},
        {"name with =", {QStringLiteral("a=b"), QStringLiteral("rtsp://h/")}},
        {"comment name", {QStringLiteral("#x"), QStringLiteral("rtsp://h/")}},
        {"line break in URL", {QStringLiteral("New"), QStringLiteral("rtsp://h/\r\nEvil=file:///etc/passwd")}},
        {"taken name", {QStringLiteral("Yard"), QStringLiteral("rtsp://h3/")}},
    };
    for (const auto &c : cases) {
        SourcesFile f(folder.path());
        ASSERT_TRUE(f.load());
        EXPECT_FALSE(f.append(c.entry)) << c.what;
        EXPECT_FALSE(f.replace(0, c.entry)) << c.what;
        EXPECT_EQ(names(f), (QStringList{QStringLiteral("Gate"), QStringLiteral("Yard")})) << c.what;
    }
    SourcesFile f(folder.path());
    ASSERT_TRUE(f.load());
    EXPECT_FALSE(f.replace(5, {QStringLiteral("X"), QStringLiteral("rtsp://h/")}));
    EXPECT_FALSE(f.remove(2));
}

TEST(SourcesFile, CredentialsSplitFromTheAddressAndBackIn) {
    const struct {
        const char *url, *address, *user, *password;
    } cases[] = {
        {"rtsp://admin:s3cret@10.0.0.5:554/live", "rtsp://10.0.0.5:554/live", "admin", "s3cret"},
        {"rtsp://admin:p%40ss%3Aw%2Fd@cam/x", "rtsp://cam/x", "admin", "p@ss:w/d"},
        {"http://cam/mjpg", "http://cam/mjpg", "", ""},
        {"/home/me/clip.avi", "/home/me/clip.avi", "", ""},
        {"synthetic:size=320x240", "synthetic:size=320x240", "", ""},
        // No scheme before the first "://": no user information to take out (found by fuzzing).
        {"//1=@drrusp://u", "//1=@drrusp://u", "", ""},
    };
    for (const auto &c : cases) {
        const UrlParts parts = splitUrlCredentials(QLatin1String(c.url));
        EXPECT_EQ(parts.address, QLatin1String(c.address)) << c.url;
        EXPECT_EQ(parts.user, QLatin1String(c.user)) << c.url;
        EXPECT_EQ(parts.password, QLatin1String(c.password)) << c.url;
        const QString joined = joinUrlCredentials(parts.address, parts.user, parts.password);
        const UrlParts again = splitUrlCredentials(joined);
        EXPECT_EQ(again.user, parts.user) << c.url;
        EXPECT_EQ(again.password, parts.password) << c.url;
        EXPECT_EQ(again.address, parts.address) << c.url;
    }
}

}  // namespace vc

namespace vc {

// A list the station cannot read is never edited and saved over: the edit is refused.
// An 8-bit (Latin-1) list is read, and an edit saves its names as UTF-8.
TEST(SourcesFile, AListThatIsNoTextIsRefusedAndALatin1ListIsRead) {
    const struct {
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {QByteArray("Gate=rtsp://10.0.0.1/s\r\n\x01\x02\xff\x00", 26), false},
        {QByteArray(300 * 1024, 'x'), false},
        {"T\xfcr=rtsp://10.0.0.1/s\r\n", true},
        {"", true},
    };
    for (const auto &c : cases) {
        SourcesFolder folder;
        folder.write(c.bytes);
        SourcesFile f(folder.path());
        EXPECT_EQ(f.load(), c.loads) << c.bytes.left(20).toStdString();
        EXPECT_EQ(folder.read(), c.bytes);
    }
    SourcesFolder latin1;
    latin1.write("T\xfcr=rtsp://10.0.0.1/s\r\n");
    SourcesFile f(latin1.path());
    ASSERT_TRUE(f.load());
    EXPECT_EQ(names(f), QStringList{QString::fromUtf8("Tür")});
}

}  // namespace vc
