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
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // As wide as the column (the widest caption), never narrower than its own caption: a
    // fixed minimum would let the log beside it squeeze a long caption ("Systemeinstellungen").
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

void buildHome(CentrePages &p) {
    p.Tab_log = new TabSheet(QStringLiteral("Tab_log"));
    auto *PGC1 = new QTabWidget(p.Tab_log);
    PGC1->setObjectName(QStringLiteral("PGC1"));
    auto *tab1Log = new TabSheet(QStringLiteral("Tab1_log"));
    p.RE_Log = new LogView(tab1Log);
    auto *logLayout = new QVBoxLayout(tab1Log);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(p.RE_Log);
    PGC1->addTab(tab1Log, QStringLiteral("Log"));

    auto *column = new QVBoxLayout;
    for (auto [slot, name] : {std::pair{&p.SB_camset, "SB_camset"}, {&p.SB_sysset, "SB_sysset"},
                              {&p.SB_scheduler, "SB_scheduler"}, {&p.SB_record, "SB_record"},
                              {&p.SB_arm, "SB_arm"}, {&p.SB_ftp, "SB_ftp"}, {&p.SB_log, "SB_log"},
                              {&p.SB_about, "SB_about"}, {&p.SB_help, "SB_help"}}) {
        *slot = makeButton(name, p.Tab_log);
        column->addWidget(*slot);
    }
    column->addStretch();
    p.SB_setup_close = makeButton("SB_setup_close", p.Tab_log);
    column->addWidget(p.SB_setup_close);

    auto *layout = new QHBoxLayout(p.Tab_log);
    layout->addWidget(PGC1, 1);
    layout->addLayout(column);
    p.PGC->addTab(p.Tab_log, QStringLiteral("Tab_log"));
}

void buildLogin(CentrePages &p) {
    p.Tab_login = new TabSheet(QStringLiteral("Tab_login"));
    auto *title = new QLabel(p.Tab_login);
    title->setObjectName(QStringLiteral("L_login"));
    auto *userCaption = new QLabel(p.Tab_login);
    userCaption->setObjectName(QStringLiteral("L_login_user"));
    p.E_login_user = new QLineEdit(p.Tab_login);
    p.E_login_user->setObjectName(QStringLiteral("E_login_user"));
    auto *passCaption = new QLabel(p.Tab_login);
    passCaption->setObjectName(QStringLiteral("L_login_pass"));
    p.E_login_pass = new QLineEdit(p.Tab_login);
    p.E_login_pass->setObjectName(QStringLiteral("E_login_pass"));
    p.E_login_pass->setEchoMode(QLineEdit::Password);
    p.SB_login = makeButton("SB_login", p.Tab_login);
    p.SB_login_cancel = makeButton("SB_login_cancel", p.Tab_login);

    auto *grid = new QGridLayout;
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(userCaption, 1, 0);
    grid->addWidget(p.E_login_user, 1, 1);
    grid->addWidget(passCaption, 2, 0);
    grid->addWidget(p.E_login_pass, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(p.SB_login);
    buttons->addWidget(p.SB_login_cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    auto *outer = new QVBoxLayout(p.Tab_login);
    outer->addStretch();
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    outer->addLayout(centred);
    outer->addStretch();
    p.PGC->addTab(p.Tab_login, QStringLiteral("Tab_login"));
}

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
    p.Tab_about = new TabSheet(QStringLiteral("Tab_about"));
    p.L_about_text = new QLabel(aboutText(programFolder, version), p.Tab_about);
    p.L_about_text->setObjectName(QStringLiteral("L_about_text"));
    p.L_about_text->setProperty("tag", kKeepCaptionTag);  // composed here, not a caption
    p.L_about_text->setTextFormat(Qt::RichText);
    p.L_about_text->setWordWrap(true);
    p.L_about_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    p.SB_about_close = makeButton("SB_about_close", p.Tab_about);
    auto *layout = new QVBoxLayout(p.Tab_about);
    layout->addWidget(p.L_about_text, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(p.SB_about_close);
    layout->addLayout(row);
    p.PGC->addTab(p.Tab_about, QStringLiteral("Tab_about"));
}

}  // namespace

CentrePages buildCentrePages(QTabWidget *PGC, const QString &programFolder, const QString &version) {
    CentrePages p;
    p.PGC = PGC;
    PGC->tabBar()->hide();
    buildHome(p);
    // The camera setup and scheduler pages are filled by their own subsystems' views.
    p.Tab_camset = new TabSheet(QStringLiteral("Tab_camset"));
    PGC->addTab(p.Tab_camset, QStringLiteral("Tab_camset"));
    p.sys = buildSystemPages(PGC);
    p.Tab_scheduler = new TabSheet(QStringLiteral("Tab_scheduler"));
    PGC->addTab(p.Tab_scheduler, QStringLiteral("Tab_scheduler"));
    buildAbout(p, programFolder, version);
    buildLogin(p);
    p.Tab_blank = new TabSheet(QStringLiteral("Tab_blank"));
    PGC->addTab(p.Tab_blank, QString());
    return p;
}

}  // namespace vc
