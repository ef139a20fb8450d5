#pragma once
// The station's own help window: the help pages shipped inside the program, shown in a
// text browser with their links, Back/Forward, the contents page, and a button that hands
// the page on show to the desktop's browser for those who prefer one. No browser needs to
// be installed for help to appear.
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace vc {

class ValueList;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(const ValueList &lang, const QString &programFolder, QWidget *parent = nullptr);

    // Shows the window (raised) at `topic`'s page; false, and nothing shown, for a topic
    // without a page.
    bool showTopic(const QString &topic);
    // The topic of the page on show ("Alarm" for Alarm.html); empty before the first one.
    QString topic() const;

    QTextBrowser *browser() const { return browser_; }
    QToolButton *desktopBrowserButton() const { return browserButton; }

private:
    void openInDesktopBrowser();

    QString programFolder_;
    QString language_;  // the pages' language ("de"), from the language file
    QTextBrowser *browser_ = nullptr;
    QToolButton *backButton = nullptr;
    QToolButton *forwardButton = nullptr;
    QToolButton *contentsButton = nullptr;
    QToolButton *browserButton = nullptr;
};

}  // namespace vc
