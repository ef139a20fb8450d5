// The console's users file: Argon2id hashes, the owner's alone, an unreadable one kept aside.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "web/account_store.h"

namespace vc {
namespace {

// Adds an admin and a viewer, checks the file's contents and permissions and each password check,
// then that changes reach a fresh store read from the same folder.
TEST(AccountStore, KeepsArgon2idHashesInAFileOfItsOwnersAlone) {
    QTemporaryDir dir;
    AccountStore store(dir.path() + u'/');
    EXPECT_FALSE(store.hasAdmin());
    ASSERT_EQ(store.add(QStringLiteral("ann"), WebRole::Admin, QStringLiteral("correct horse")), QString());
    ASSERT_EQ(store.add(QStringLiteral("bob"), WebRole::Viewer, QStringLiteral("battery staple")), QString());
    EXPECT_TRUE(store.hasAdmin());
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("ann\tadmin\t$argon2id$"));
    EXPECT_FALSE(text.contains("correct horse"));
    // 0x0077 masks the group and other bits of QFileDevice::Permissions, so only the owner may
    // have any access.
    EXPECT_EQ(int(file.permissions() & 0x0077), 0);

    struct Case {
        const char *user, *password;
        WebRole role;
    };
    // Only the exact name and password match; a wrong password, a trailing space, another case of
    // the name, an unknown user or an empty password give WebRole::None.
    const Case cases[] = {
        {"ann", "correct horse", WebRole::Admin}, {"bob", "battery staple", WebRole::Viewer},
        {"ann", "battery staple", WebRole::None}, {"ann", "correct horse ", WebRole::None},
        {"Ann", "correct horse", WebRole::None},  {"carl", "correct horse", WebRole::None},
        {"ann", "", WebRole::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store.check(QLatin1String(c.user), QLatin1String(c.password)), c.role) << c.user << "/" << c.password;

    EXPECT_EQ(store.setRole(QStringLiteral("bob"), WebRole::Admin), QString());
    EXPECT_EQ(store.setPassword(QStringLiteral("bob"), QStringLiteral("new staple 2")), QString());
    EXPECT_EQ(store.check(QStringLiteral("bob"), QStringLiteral("new staple 2")), WebRole::Admin);
    EXPECT_EQ(store.remove(QStringLiteral("ann")), QString());
    // A new store reads the file again, so the removal must already be written.
    EXPECT_EQ(AccountStore(dir.path() + u'/').roleOf(QStringLiteral("ann")), WebRole::None);
}

TEST(AccountStore, AnUnreadableFileGivesNoUsersAndIsKeptAsideBeforeTheNextWrite) {
    QTemporaryDir dir;
    // A line with too few fields, a role that is not admin or viewer, a user listed twice, and
    // binary bytes.
    const char *bad[] = {"ann\tadmin\n", "ann\troot\t$argon2id$x\n", "ann\tadmin\t$argon2id$x\nann\tviewer\t$argon2id$y\n",
                         "\x01\x02\x03binary"};
    for (const char *content : bad) {
        const QString path = dir.filePath(QLatin1String(AccountStore::kFileName));
        // Clears the file and any copy kept aside in the previous round, so the count below sees
        // only this round's.
        for (const QString &old : QDir(dir.path()).entryList({QStringLiteral("webusers.dat*")})) QFile::remove(dir.filePath(old));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        AccountStore store(dir.path() + u'/');
        EXPECT_FALSE(store.hasAdmin()) << content;
        EXPECT_FALSE(store.problem().isEmpty()) << content;
        ASSERT_EQ(store.add(QStringLiteral("new"), WebRole::Admin, QStringLiteral("a new password")), QString());
        // The first write after a rejected file keeps it under an unreadable- name, its bytes
        // unchanged.
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("webusers.dat.unreadable-*")});
        ASSERT_EQ(kept.size(), 1) << content;
        QFile aside(dir.filePath(kept.first()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), QByteArray(content));
    }
}

}  // namespace
}  // namespace vc
