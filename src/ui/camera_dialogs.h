#pragma once
// The device and compressor dialogs of the camera setup page. They edit values the page
// keeps in the profile being edited, so SAVE stores them and applyProfile sets them on the
// device after a restart, and CANCEL brings the stored ones back.
//   VideoFormatDialog: the sizes (and rates) a device offers; a network source or file
//     shows the size it delivers, read-only.
//   VideoSourceDialog: a V4L2 device's picture controls as sliders and boxes, read and set
//     off the main thread; a network source shows its address (without password) and state.
//   AudioSourceDialog: the sound source and its sample rate.
//   CompressorDialog: encoder quality 1..100 (V_QUALITY) and pre-event seconds (PRE_SECONDS).
#include <QDialog>
#include <QList>
#include <QMap>
#include <QSize>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "camera/capture/capture_types.h"
#include "camera/v4l2_controls.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QSpinBox;

namespace vc {

class InterfaceTexts;

class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    // `offered` empty and `fixed` true: the source's own size `current`, shown read-only.
    VideoFormatDialog(const InterfaceTexts &texts, const QList<VideoFormat> &offered, QSize current, bool fixed,
                      QWidget *parent = nullptr);
    QSize chosenSize() const;
    QComboBox *sizes() const { return sizes_; }

private:
    QComboBox *sizes_ = nullptr;
    QSize current_;
};

class VideoSourceDialog : public QDialog {
    Q_OBJECT
public:
    using PortFactory = std::function<std::unique_ptr<V4l2ControlPort>()>;
    // A V4L2 device: its controls through the port `openPort` makes (on a worker), starting
    // from the profile's `stored` values.
    VideoSourceDialog(const InterfaceTexts &texts, PortFactory openPort, QWidget *parent = nullptr);
    // A network source or file: its address and state, read-only.
    VideoSourceDialog(const InterfaceTexts &texts, const QString &address, const QString &state,
                      QWidget *parent = nullptr);
    ~VideoSourceDialog() override;

    bool controlsLoaded() const { return loaded_; }
    const QList<DeviceControl> &deviceControls() const { return controls_; }
    // Sets a control as its slider or box would (on the worker).
    void setControl(quint32 id, int value);
    // The values the operator changed here, to be kept in the profile.
    QMap<quint32, int> changedValues() const { return changed_; }
    // Waits until the worker has done every write (tests, and before the dialog goes).
    void finishWrites();
    // Cancel: the device goes back to what it showed when the dialog opened.
    void reject() override;

signals:
    void controlsArrived();

private:
    void showControls(const QList<DeviceControl> &controls);

    const InterfaceTexts &texts_;
    QFormLayout *form_ = nullptr;
    std::shared_ptr<V4l2ControlPort> port_;
    QThreadPool worker_;  // one thread: reads and writes in order
    QList<DeviceControl> controls_;
    QMap<quint32, int> changed_;
    bool loaded_ = false;
};

class AudioSourceDialog : public QDialog {
    Q_OBJECT
public:
    AudioSourceDialog(const InterfaceTexts &texts, const QString &source, int sampleRate, QWidget *parent = nullptr);
};

class CompressorDialog : public QDialog {
    Q_OBJECT
public:
    CompressorDialog(const InterfaceTexts &texts, const QString &codec, int quality, int preSeconds,
                     QWidget *parent = nullptr);
    QSpinBox *quality() const { return quality_; }
    QSpinBox *preSeconds() const { return preSeconds_; }

private:
    QSpinBox *quality_ = nullptr, *preSeconds_ = nullptr;
};

}  // namespace vc
