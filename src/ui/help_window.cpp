/*
 * Builds a help window around a QTextBrowser that shows the shipped pages from the program's
 * resources. Back and Forward follow the browser's own history signals. showTopic looks a page up
 * through shippedHelpPage, in the language taken from the language file at construction, and the
 * Contents button is a showTopic of the ConfigurationCenter page. The browser button reads the
 * topic back from the shown page's path and hands it to openHelpTopic, which writes the pages into
 * the program folder before opening one.
 */
#include "ui/help_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/value_list.h"
#include "ui/caption_pass.h"
#include "ui/help_topics.h"

namespace vc {
namespace {

// Gives the button an object name and text-only style. Every button gets its name here, before the
// constructor runs applyCaptions over the whole window.
QToolButton *toolButton(const char *name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

HelpWindow::HelpWindow(const ValueList &lang, const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window), programFolder_(programFolder), language_(helpLanguage(lang)) {
    setObjectName(QStringLiteral("HelpWindow"));
    backButton = toolButton("SB_help_back", this);
    forwardButton = toolButton("SB_help_forward", this);
    contentsButton = toolButton("SB_help_contents", this);
    browserButton = toolButton("SB_help_browser", this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("RE_help"));
    // Links between the shipped pages stay in this window; a link to the web goes to the
    // desktop's browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {backButton, forwardButton, contentsButton}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(browserButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(720, 560);

    applyCaptions(this, lang);
    setWindowTitle(lang.value(QStringLiteral("help_caption")));
    // Both start disabled because there is no history before the first page. From then on the
    // browser's backwardAvailable and forwardAvailable signals, connected below, switch them.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, backButton, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardButton, &QWidget::setEnabled);
    connect(backButton, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forwardButton, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(contentsButton, &QToolButton::clicked, this, [this] { showTopic(QStringLiteral("ConfigurationCenter")); });
    connect(browserButton, &QToolButton::clicked, this, &HelpWindow::openInDesktopBrowser);
}

bool HelpWindow::showTopic(const QString &topic) {
    const QUrl page = shippedHelpPage(topic, language_);
    if (page.isEmpty()) return false;
    // A page that is already shown is left as it is, so raising the window again for the same
    // topic does not reload it.
    if (browser_->source() != page) browser_->setSource(page);
    show();
    raise();
    activateWindow();
    return true;
}

// The topic is the page file's name without its extension: qrc:/help/de/Alarm.html gives Alarm.
// With no source yet, the path is empty and so is the topic.
QString HelpWindow::topic() const { return QFileInfo(browser_->source().path()).completeBaseName(); }

void HelpWindow::openInDesktopBrowser() {
    const QString shown = topic();
    // Nothing is handed to the desktop's browser before a page has been shown.
    if (!shown.isEmpty()) openHelpTopic(programFolder_, shown, language_);
}

}  // namespace vc
