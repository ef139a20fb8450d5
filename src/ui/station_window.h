#pragma once
// The window side of a station: the splash, the main window, the setup window and the
// tray icon, over one Station core.
#include <QObject>
#include <memory>

namespace vc {

class Station;
class TFormMain;
class TFormSplash;
class TFormSetup;

class StationWindow : public QObject {
    Q_OBJECT
public:
    explicit StationWindow(Station &station, QObject *parent = nullptr);
    ~StationWindow() override;

    // Shows the splash, runs the core's start-up and shows the main window.
    void start();
    TFormMain *mainForm() const { return main_.get(); }
    TFormSplash *splash() const { return splash_.get(); }
    TFormSetup *setupForm() const;

    // The configuration centre's window with its pages.
    void openSetup();

private:
    Station &station_;
    std::unique_ptr<TFormSplash> splash_;
    std::unique_ptr<TFormMain> main_;
};

}  // namespace vc
