#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include "settings/interface_texts.h"
#include "ui/help_window.h"

namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(texts.load(QStringLiteral(VIGILCORE_SOURCE_DIR "/lang/Deutsch.lan"))); }

    // Clicks the link whose text is `text` where the browser shows it, as a user would.
    void clickLink(QTextBrowser *browser, const QString &text) {
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(browser->document());
        inside.setPosition(found.selectionStart() + 1);
        const QRect where = browser->cursorRect(inside);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, where.center());
    }
    QToolButton *button(vc::HelpWindow &w, const char *name) { return w.findChild<QToolButton *>(name); }

    vc::InterfaceTexts texts;
    QTemporaryDir folder;
};

}  // namespace

TEST_F(HelpWindowTest, ShowsTheShippedPageAndFollowsItsLinksBackAndForth) {
    vc::HelpWindow w(texts.values, folder.path());
    ASSERT_TRUE(w.showTopic("ConfigurationCenter"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vigilcore-Hilfe"));
    EXPECT_EQ(button(w, "SB_help_back")->text(), QStringLiteral("Zurück"));
    EXPECT_FALSE(button(w, "SB_help_back")->isEnabled());
    EXPECT_TRUE(w.browser()->toPlainText().contains("Systemeinstellungen")) << "the German page";

    clickLink(w.browser(), "Alarm");
    EXPECT_EQ(w.topic(), QStringLiteral("Alarm"));
    EXPECT_TRUE(w.browser()->documentTitle().endsWith(QStringLiteral(": Alarm"))) << w.browser()->documentTitle().toStdString();
    ASSERT_TRUE(button(w, "SB_help_back")->isEnabled());
    button(w, "SB_help_back")->click();
    EXPECT_EQ(w.topic(), QStringLiteral("ConfigurationCenter"));
    button(w, "SB_help_forward")->click();
    EXPECT_EQ(w.topic(), QStringLiteral("Alarm"));
    clickLink(w.browser(), "Stationsfenster");
    EXPECT_EQ(w.topic(), QStringLiteral("MainWindow"));
    button(w, "SB_help_contents")->click();
    EXPECT_EQ(w.topic(), QStringLiteral("ConfigurationCenter"));
}

TEST_F(HelpWindowTest, AnUnknownTopicShowsNothing) {
    vc::HelpWindow w(texts.values, folder.path());
    for (const char *topic : {"", "NoSuchPage", "../lang/default", "help/Alarm"}) {
        EXPECT_FALSE(w.showTopic(topic)) << topic;
        EXPECT_FALSE(w.isVisible()) << topic;
    }
    EXPECT_TRUE(w.topic().isEmpty());
}
