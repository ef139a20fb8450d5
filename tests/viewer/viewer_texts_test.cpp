/*
 * Checks that ViewerTexts, loading a Lang folder whose default.lan lacks a key, still gives a text
 * for that key that the written file does not contain.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "viewer/viewer_texts.h"
#include "viewer_fixture.h"

TEST(ViewerTexts, AKeyTheProgramFoldersLanguageFileLacksComesFromTheShippedOne) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath("Lang"));
    QFile old(home.filePath("Lang/default.lan"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("viewer_export=Exportieren\r\n");  // a language file from before the export window
    old.close();
    vc::ViewerTexts texts;
    texts.load(home.filePath("Lang"));
    EXPECT_EQ(texts("viewer_export"), "Exportieren");
    EXPECT_EQ(texts("viewer_export_copied"), "%1 of %2 files copied to %3.");
    // A key found nowhere comes back as itself, so the window shows the key rather than an empty
    // label.
    EXPECT_EQ(texts("no_such_key"), "no_such_key");
}
