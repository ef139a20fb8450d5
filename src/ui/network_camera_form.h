#pragma once
// The small form behind "Add network camera" and "Edit": name, address (rtsp://, http://
// MJPEG, a file), user and password. The address is shown without its password; user and
// password go back into the URL only when the entry is stored. "Test" tries the camera off
// the main thread and shows its first picture or the reason it gives none within 10 s.
#include <QDialog>

#include "camera/sources_file.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace vc {

class InterfaceTexts;
class SourceProbe;

class NetworkCameraForm : public QDialog {
    Q_OBJECT
public:
    // `entry`: the camera to edit (its URL split into address and credentials), or empty
    // for a new one.
    NetworkCameraForm(const InterfaceTexts &texts, const SourceEntry &entry, QWidget *parent = nullptr);
    ~NetworkCameraForm() override;

    // The entry as the form holds it, credentials inside the URL.
    SourceEntry entry() const;

    void testClick();
    bool isTesting() const;
    QLineEdit *E_net_name = nullptr, *E_net_url = nullptr, *E_net_user = nullptr, *E_net_pass = nullptr;
    QToolButton *SB_net_test = nullptr;
    QLabel *L_net_state = nullptr, *L_net_picture = nullptr;

signals:
    void testFinished(bool ok);

private:
    const InterfaceTexts &texts_;
    SourceProbe *probe_ = nullptr;
};

}  // namespace vc
