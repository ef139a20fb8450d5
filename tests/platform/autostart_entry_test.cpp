/*
 * Checks that the autostart entry lands under XDG_CONFIG_HOME/autostart with a quoted Exec line
 * naming the program. It also checks that switching autostart off deletes the entry, and that a
 * second switch-off stays silent.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/autostart_entry.h"

TEST(AutostartEntry, WrittenWithTheQuotedAbsolutePathAndRemoved) {
    QTemporaryDir config;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString entry = config.filePath("autostart/vigilcore.desktop");
    EXPECT_EQ(vc::autostartEntryPath(), entry);
    vc::applyAutostart(true, QStringLiteral("/opt/vigil core/bin/vigil\"core"));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The path holds a space and a double quote; the expected Exec value wraps the whole path in
    // quotes and puts a backslash before the inner quote.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/vigil core/bin/vigil\\\"core\"\n")) << text.toStdString();
    f.close();
    vc::applyAutostart(false, QString());
    EXPECT_FALSE(QFile::exists(entry));
    vc::applyAutostart(false, QString());  // nothing to remove: silent
    qputenv("XDG_CONFIG_HOME", old);
}
