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
    SB_help_back = toolButton("SB_help_back", this);
    SB_help_forward = toolButton("SB_help_forward", this);
    SB_help_contents = toolButton("SB_help_contents", this);
    SB_help_browser = toolButton("SB_help_browser", this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("RE_help"));
    // Links between the shipped pages stay in this window; a link to the web goes to the
    // desktop's browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {SB_help_back, SB_help_forward, SB_help_contents}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(SB_help_browser);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(720, 560);

    applyCaptions(this, lang);
    setWindowTitle(lang.value(QStringLiteral("help_caption")));
    SB_help_back->setEnabled(false);
    SB_help_forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, SB_help_back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, SB_help_forward, &QWidget::setEnabled);
    connect(SB_help_back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(SB_help_forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(SB_help_contents, &QToolButton::clicked, this, [this] { showTopic(QStringLiteral("ConfigurationCenter")); });
    connect(SB_help_browser, &QToolButton::clicked, this, &HelpWindow::openInDesktopBrowser);
}

bool HelpWindow::showTopic(const QString &topic) {
    const QUrl page = shippedHelpPage(topic, language_);
    if (page.isEmpty()) return false;
    if (browser_->source() != page) browser_->setSource(page);
    show();
    raise();
    activateWindow();
    return true;
}

QString HelpWindow::topic() const { return QFileInfo(browser_->source().path()).completeBaseName(); }

void HelpWindow::openInDesktopBrowser() {
    const QString shown = topic();
    if (!shown.isEmpty()) openHelpTopic(programFolder_, shown, language_);
}

}  // namespace vc
