/*
 * Builds the configuration centre's pages as sheets of one tab control whose tab bar is hidden, so
 * the centre switches pages from code. Each builder creates a sheet, fills it with named widgets
 * and stores the ones the centre uses in CentrePages. Captions and tab texts come later from the
 * caption pass, which finds widgets by object name. The pages are added as home (log and button
 * column), camera setup, the system pages, scheduler, about, login and a blank sheet.
 */
#include "ui/centre_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/caption_pass.h"
#include "ui/log_view.h"
#include "ui/panel.h"

namespace vc {
namespace {

QToolButton *makeButton(const char *name, QWidget *parent) {
    // Text only: its caption is set later by object name. The caller places it in a layout.
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // As wide as the column (the widest caption), never narrower than its own caption: a
    // fixed minimum would let the log beside it squeeze a long caption ("Systemeinstellungen").
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

void buildHome(CentrePages &p) {
    p.logSheet = new TabSheet(QStringLiteral("Tab_log"));
    // The log sits in its own inner tab control with one sheet, the LogView filling it edge to
    // edge.
    auto *logTabs = new QTabWidget(p.logSheet);
    logTabs->setObjectName(QStringLiteral("PGC1"));
    auto *tab1Log = new TabSheet(QStringLiteral("Tab1_log"));
    p.logView_ = new LogView(tab1Log);
    auto *logLayout = new QVBoxLayout(tab1Log);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(p.logView_);
    logTabs->addTab(tab1Log, QStringLiteral("Log"));

    auto *column = new QVBoxLayout;
    // Each pair gives the CentrePages member to fill and the button's object name, in column order
    // from top to bottom.
    for (auto [slot, name] : {std::pair{&p.cameraButton, "SB_camset"}, {&p.settingsButton, "SB_sysset"},
                              {&p.schedulerButton, "SB_scheduler"}, {&p.recordAllButton, "SB_record"},
                              {&p.armAllButton, "SB_arm"}, {&p.uploadAllButton, "SB_ftp"}, {&p.logButton, "SB_log"},
                              {&p.aboutButton, "SB_about"}, {&p.helpButton, "SB_help"}}) {
        *slot = makeButton(name, p.logSheet);
        column->addWidget(*slot);
    }
    // The stretch pushes the close button to the bottom of the column.
    column->addStretch();
    p.closeButton = makeButton("SB_setup_close", p.logSheet);
    column->addWidget(p.closeButton);

    auto *layout = new QHBoxLayout(p.logSheet);
    // Stretch factor 1 gives the log all width the button column does not take.
    layout->addWidget(logTabs, 1);
    layout->addLayout(column);
    p.pageTabs->addTab(p.logSheet, QStringLiteral("Tab_log"));
}

void buildLogin(CentrePages &p) {
    p.loginSheet = new TabSheet(QStringLiteral("Tab_login"));
    auto *title = new QLabel(p.loginSheet);
    title->setObjectName(QStringLiteral("L_login"));
    auto *userCaption = new QLabel(p.loginSheet);
    userCaption->setObjectName(QStringLiteral("L_login_user"));
    p.loginUserEdit = new QLineEdit(p.loginSheet);
    p.loginUserEdit->setObjectName(QStringLiteral("E_login_user"));
    auto *passCaption = new QLabel(p.loginSheet);
    passCaption->setObjectName(QStringLiteral("L_login_pass"));
    p.loginPasswordEdit = new QLineEdit(p.loginSheet);
    p.loginPasswordEdit->setObjectName(QStringLiteral("E_login_pass"));
    p.loginPasswordEdit->setEchoMode(QLineEdit::Password);
    p.loginButton = makeButton("SB_login", p.loginSheet);
    p.loginCancelButton = makeButton("SB_login_cancel", p.loginSheet);

    // The title spans both columns, and the captions sit left of their edits. The stretches in
    // both directions centre the grid on the sheet.
    auto *grid = new QGridLayout;
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(userCaption, 1, 0);
    grid->addWidget(p.loginUserEdit, 1, 1);
    grid->addWidget(passCaption, 2, 0);
    grid->addWidget(p.loginPasswordEdit, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(p.loginButton);
    buttons->addWidget(p.loginCancelButton);
    grid->addLayout(buttons, 3, 0, 1, 2);
    auto *outer = new QVBoxLayout(p.loginSheet);
    outer->addStretch();
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    outer->addLayout(centred);
    outer->addStretch();
    p.pageTabs->addTab(p.loginSheet, QStringLiteral("Tab_login"));
}

// Version and folder are HTML-escaped, so a folder path containing "<" or "&" shows as written.
// The Qt version is the one of the library running.
QString aboutText(const QString &programFolder, const QString &version) {
    // Names of products and licences are not translated.
    return QStringLiteral(
               "<h2>Vigilcore %1</h2>"
               "<p>Video surveillance station.</p>"
               "<p><b>Program folder:</b> %2</p>"
               "<p><b>Libraries</b></p>"
               "<table cellspacing='4'>"
               "<tr><td>Qt %3</td><td>GNU LGPL 3</td></tr>"
               "<tr><td>FFmpeg (libavcodec, libavformat, libavdevice, libswscale, libswresample)</td>"
               "<td>GNU LGPL 2.1 or later</td></tr>"
               "<tr><td>SQLite</td><td>public domain</td></tr>"
               "<tr><td>libcurl</td><td>curl licence (MIT style)</td></tr>"
               "<tr><td>libsndfile</td><td>GNU LGPL 2.1 or later</td></tr>"
               "<tr><td>PulseAudio client library</td><td>GNU LGPL 2.1 or later</td></tr>"
               "<tr><td>ALSA library</td><td>GNU LGPL 2.1 or later</td></tr>"
               "</table>")
        .arg(version.toHtmlEscaped(), programFolder.toHtmlEscaped(), QString::fromLatin1(qVersion()));
}

void buildAbout(CentrePages &p, const QString &programFolder, const QString &version) {
    p.aboutSheet = new TabSheet(QStringLiteral("Tab_about"));
    p.aboutLabel = new QLabel(aboutText(programFolder, version), p.aboutSheet);
    p.aboutLabel->setObjectName(QStringLiteral("L_about_text"));
    // Without the tag, the caption pass would replace this text with the L_about_text entry, or
    // blank it when that entry is missing.
    p.aboutLabel->setProperty("tag", kKeepCaptionTag);  // composed here, not a caption
    // Set explicitly, because the composed text is HTML.
    p.aboutLabel->setTextFormat(Qt::RichText);
    p.aboutLabel->setWordWrap(true);
    p.aboutLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    p.aboutCloseButton = makeButton("SB_about_close", p.aboutSheet);
    auto *layout = new QVBoxLayout(p.aboutSheet);
    layout->addWidget(p.aboutLabel, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(p.aboutCloseButton);
    layout->addLayout(row);
    p.pageTabs->addTab(p.aboutSheet, QStringLiteral("Tab_about"));
}

}  // namespace

CentrePages buildCentrePages(QTabWidget *pageTabs, const QString &programFolder, const QString &version) {
    CentrePages p;
    p.pageTabs = pageTabs;
    // Pages change only from code, through the centre's buttons.
    pageTabs->tabBar()->hide();
    buildHome(p);
    // The camera setup and scheduler pages are filled by their own subsystems' views.
    p.cameraSheet = new TabSheet(QStringLiteral("Tab_camset"));
    pageTabs->addTab(p.cameraSheet, QStringLiteral("Tab_camset"));
    p.sys = buildSystemPages(pageTabs);
    p.schedulerSheet = new TabSheet(QStringLiteral("Tab_scheduler"));
    pageTabs->addTab(p.schedulerSheet, QStringLiteral("Tab_scheduler"));
    buildAbout(p, programFolder, version);
    buildLogin(p);
    p.blankSheet = new TabSheet(QStringLiteral("Tab_blank"));
    // Added last with no tab text; the caption pass can still set one by its name.
    pageTabs->addTab(p.blankSheet, QString());
    return p;
}

}  // namespace vc
