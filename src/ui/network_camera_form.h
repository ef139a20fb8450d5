#pragma once
// The small form behind "Add network camera" and "Edit": name, address (rtsp://, http://
// MJPEG, a file), user and password. The address is shown without its password; user and
// password go back into the URL only when the entry is stored. "Test" tries the camera off
// the main thread and shows its first picture or the reason it gives none within 10 s.
#include <QDialog>

#include "camera/sources_file.h"

class QComboBox;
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

    // A new camera: offers the slots by name for its picture, `preselected` chosen (-1:
    // none). Without this the form asks for no slot (editing a camera).
    void offerSlots(const QStringList &names, int preselected);
    // The slot chosen for the new camera; -1 for none.
    int chosenSlot() const;

    void testSource();
    bool isTesting() const;
    QLineEdit *nameEdit = nullptr, *urlEdit = nullptr, *userEdit = nullptr, *passwordEdit = nullptr;
    QToolButton *testSourceButton = nullptr;
    QLabel *stateLabel = nullptr, *pictureLabel = nullptr;
    QComboBox *slotCombo = nullptr;

signals:
    void testFinished(bool ok);

private:
    const InterfaceTexts &texts_;
    SourceProbe *probe_ = nullptr;
    QLabel *slotCaption_ = nullptr;
};

}  // namespace vc
