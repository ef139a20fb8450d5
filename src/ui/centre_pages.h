#pragma once
// The configuration centre's pages in the page control `PGC`: the home page `Tab_log` with
// the event log and the centre's buttons, the camera setup and scheduler pages, the system
// settings `Tab_sys`, the information page `Tab_about`, the login `Tab_login` and the empty
// `Tab_blank` shown while the centre is closed.
#include "ui/settings_pages.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace vc {

class LogView;
class TabSheet;

struct CentrePages {
    QTabWidget *PGC = nullptr;
    TabSheet *Tab_log = nullptr, *Tab_camset = nullptr, *Tab_scheduler = nullptr, *Tab_about = nullptr,
             *Tab_login = nullptr, *Tab_blank = nullptr;
    SystemPages sys;
    LogView *RE_Log = nullptr;
    QToolButton *SB_camset = nullptr, *SB_sysset = nullptr, *SB_scheduler = nullptr, *SB_record = nullptr,
                *SB_arm = nullptr, *SB_ftp = nullptr, *SB_log = nullptr, *SB_about = nullptr, *SB_help = nullptr,
                *SB_setup_close = nullptr;
    QLineEdit *E_login_user = nullptr, *E_login_pass = nullptr;
    QToolButton *SB_login = nullptr, *SB_login_cancel = nullptr;
    QToolButton *SB_about_close = nullptr;
    QLabel *L_about_text = nullptr;
};

// Builds the pages into `PGC` (its tabs hidden), `Tab_log` first and `Tab_blank` last.
// `programFolder` and `version` are shown on the information page.
CentrePages buildCentrePages(QTabWidget *PGC, const QString &programFolder, const QString &version);

}  // namespace vc
