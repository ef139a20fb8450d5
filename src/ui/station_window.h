#pragma once
// The window side of a station: the splash, the main window, the setup window and the
// tray icon, over one Station core.
#include <QObject>
#include <memory>

namespace vc {

class Station;
class MainWindow;
class SplashWindow;
class SetupWindow;

class StationWindow : public QObject {
    Q_OBJECT
public:
    explicit StationWindow(Station &station, QObject *parent = nullptr);
    ~StationWindow() override;

    // Shows the splash, runs the core's start-up and shows the main window.
    void start();
    MainWindow *mainForm() const { return main_.get(); }
    SplashWindow *splash() const { return splash_.get(); }
    SetupWindow *setupForm() const;

    // The configuration centre's window with its pages.
    void openSetup();

private:
    Station &station_;
    std::unique_ptr<SplashWindow> splash_;
    std::unique_ptr<MainWindow> main_;
};

}  // namespace vc
