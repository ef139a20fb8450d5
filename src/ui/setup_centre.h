#pragma once
// The configuration centre: opening and closing its window, the login, the home page's
// buttons, switching, filling, checking and saving the system settings pages, and the
// help. The pages themselves are built by buildCentrePages; the rules that need no widget
// live in settings/settings_form_rules.
#include <QObject>
#include <functional>
#include <memory>

#include "ui/centre_pages.h"

class QWidget;

namespace vc {

class CameraPage;
class CentreLink;
class HelpWindow;
class MapController;
class NumericGuards;
class SettingsPageControls;
class Station;
class SetupWindow;

class SetupCentre : public QObject {
    Q_OBJECT
public:
    // `window`: the main window the centre opens over; `link`: how the two talk (centre_link.h).
    SetupCentre(Station &station, QWidget &window, CentreLink &link, MapController &map, const CentrePages &pages);
    ~SetupCentre() override;

    SetupWindow *window() const { return window_.get(); }
    const CentrePages &pages() const { return pages_; }
    bool translucent() const;
    CameraPage &cameraPage() const { return *cameraPage_; }
    // The station's own help window; the help buttons and F1 show their page in it.
    HelpWindow &helpWindow();

    void openSetup();
    void closeSetup();
    void logIn();
    void cancelLogIn();
    void showSettingsPages();
    void showSettingsPage(int tag);
    void saveSettings();
    void cancelSettings();
    void translucentToggled(bool checked);
    void showHelp();
    void showSettingsHelp();
    void showAbout();
    // F1: the help topic of the page on show.
    void showContextHelp();

    // An error box with one OK button. Tests and the offscreen platform replace it.
    std::function<void(const QString &text)> errorBox;

signals:
    // Save step 5: the remote control server follows `CB_remote_tcp`; the remote control
    // subsystem opens or closes it here.
    void remoteControlSettingsSaved();

private:
    void select(QWidget *page);
    void applyTranslucency(bool on);

    Station &station_;
    QWidget &mainWindow_;
    CentreLink &link_;
    MapController &map_;
    CentrePages pages_;
    std::unique_ptr<SetupWindow> window_;
    NumericGuards *guards_ = nullptr;
    SettingsPageControls *controls_ = nullptr;
    CameraPage *cameraPage_ = nullptr;
    HelpWindow *help_ = nullptr;
};

}  // namespace vc
