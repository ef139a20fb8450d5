#pragma once
// The small form behind "Add network camera" and "Edit": name, address (rtsp://, http://
// MJPEG, a file), user and password. The address is shown without its password; user and
// password go back into the URL only when the entry is stored. "Test" tries the camera off
// the main thread and shows its first picture or the reason it gives none within 10 s.
// A new camera may be found instead: "Find cameras" lists the ONVIF cameras that answer a
// discovery probe; choosing one asks for its user and password and reads its main and
// sub-stream addresses into the form.
#include <QDialog>

#include "camera/sources_file.h"
#include "net/onvif_discovery.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;

namespace vc {

class InterfaceTexts;
class OnvifStreamQuery;
class SourceProbe;
struct OnvifStreams;
enum class OnvifFailure;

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
    // The sub-stream's address, credentials inside the URL as in entry(); empty for none.
    QString subStreamUrl() const;

    // Where "Find cameras" probes (its port, its deadline); the ONVIF defaults otherwise.
    void setDiscoveryOptions(const DiscoveryOptions &options) { discoveryOptions_ = options; }
    void findCameras();
    // Asks for the user and password of the camera in row `row` of the list, then reads its
    // streams into the form. The login window is `loginDialog()` while it is open.
    void chooseFoundCamera(int row);
    QDialog *loginDialog() const { return login_; }
    bool isReadingStreams() const;

    void testSource();
    bool isTesting() const;
    QLineEdit *nameEdit = nullptr, *urlEdit = nullptr, *userEdit = nullptr, *passwordEdit = nullptr;
    QToolButton *testSourceButton = nullptr;
    QLabel *stateLabel = nullptr, *pictureLabel = nullptr;
    QComboBox *slotCombo = nullptr;
    QToolButton *findCamerasButton = nullptr;
    QTreeWidget *foundCamerasList = nullptr;
    QLineEdit *subUrlEdit = nullptr;

signals:
    void testFinished(bool ok);
    void discoveryFinished(int cameras);
    void streamsRead(bool ok);

private:
    void readStreams(const QString &deviceServiceUrl, const QString &user, const QString &password);
    void showStreams(const OnvifStreams &streams);
    void showStreamFailure(OnvifFailure failure, const QString &detail);

    const InterfaceTexts &texts_;
    SourceProbe *probe_ = nullptr;
    QLabel *slotCaption_ = nullptr, *subUrlCaption_ = nullptr;
    OnvifDiscovery *discovery_ = nullptr;
    OnvifStreamQuery *streamQuery_ = nullptr;
    DiscoveryOptions discoveryOptions_;
    QList<DiscoveredCamera> found_;
    QDialog *login_ = nullptr;
    QString queriedAddress_;
};

}  // namespace vc
