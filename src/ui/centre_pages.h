#pragma once
// The configuration centre's pages in the page control `pageTabs`: the home page `logSheet` with
// the event log and the centre's buttons, the camera setup and scheduler pages, the system
// settings `settingsSheet`, the information page `aboutSheet`, the login `loginSheet` and the empty
// `blankSheet` shown while the centre is closed.
#include "ui/settings_pages.h"

class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace vc {

class LogView;
class TabSheet;

struct CentrePages {
    QTabWidget *pageTabs = nullptr;
    TabSheet *logSheet = nullptr, *cameraSheet = nullptr, *schedulerSheet = nullptr, *aboutSheet = nullptr,
             *loginSheet = nullptr, *blankSheet = nullptr;
    SystemPages sys;
    LogView *logView_ = nullptr;
    QToolButton *cameraButton = nullptr, *settingsButton = nullptr, *schedulerButton = nullptr, *recordAllButton = nullptr,
                *armAllButton = nullptr, *uploadAllButton = nullptr, *logButton = nullptr, *aboutButton = nullptr, *helpButton = nullptr,
                *closeButton = nullptr;
    QLineEdit *loginUserEdit = nullptr, *loginPasswordEdit = nullptr;
    QToolButton *loginButton = nullptr, *loginCancelButton = nullptr;
    QToolButton *aboutCloseButton = nullptr;
    QLabel *aboutLabel = nullptr;
};

// Builds the pages into `pageTabs` (its tabs hidden), `logSheet` first and `blankSheet` last.
// `programFolder` and `version` are shown on the information page.
CentrePages buildCentrePages(QTabWidget *pageTabs, const QString &programFolder, const QString &version);

}  // namespace vc
