/*
 * Builds the camera setup dialogs from the interface texts. Each one is a vertical layout with a
 * form and an OK or OK/Cancel strip. VideoFormatDialog lists the offered formats in a combo box
 * whose item data is the size, and chosenSize reads that size back. For a device,
 * VideoSourceDialog opens the control port and reads the controls on a one-thread pool, then hands
 * both to the main thread by a queued call. From then on, every editor change goes through
 * setControl, which records the value and queues a write on the same pool. On Cancel, reject
 * queues writes of the values first read.
 */
#include "ui/camera_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/interface_texts.h"

namespace vc {
namespace {

// Both signals go to the dialog's own slots, so an overridden reject, such as VideoSourceDialog's,
// also runs for Cancel.
QDialogButtonBox *okCancel(QDialog *d, bool withCancel = true) {
    auto *buttons = new QDialogButtonBox(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

// A 640 by 480 size reads "640 x 480".
QString sizeText(QSize s) { return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()); }

}  // namespace

VideoFormatDialog::VideoFormatDialog(const InterfaceTexts &texts, const QList<VideoFormat> &offered, QSize current,
                                     bool fixed, QWidget *parent)
    : QDialog(parent), current_(current) {
    setObjectName(QStringLiteral("VideoFormatDialog"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_format_title")));
    auto *layout = new QVBoxLayout(this);
    // Fixed source: only a text and an OK button. sizes_ stays null, so chosenSize returns
    // current_.
    if (fixed) {
        layout->addWidget(new QLabel(texts.msg(QStringLiteral("dlg_fixed_size")) + sizeText(current), this));
        layout->addWidget(okCancel(this, false));
        return;
    }
    sizes_ = new QComboBox(this);
    sizes_->setObjectName(QStringLiteral("CB_format_size"));
    // Each offered format becomes one item whose data is its size. A 1280x720 format at 25 fps in
    // YUYV reads "1280 x 720, 25 fps (YUYV)". A rate of 0 or less is left out.
    for (const VideoFormat &f : offered) {
        QString text = sizeText(f.size);
        if (f.fps > 0) text += QStringLiteral(", %1 fps").arg(f.fps, 0, 'g', 3);
        if (!f.pixelFormat.isEmpty()) text += QStringLiteral(" (%1)").arg(f.pixelFormat);
        sizes_->addItem(text, f.size);
        // If several formats share the current size, the last of them stays selected. If none
        // matches, the combo keeps the first item it was given.
        if (f.size == current) sizes_->setCurrentIndex(sizes_->count() - 1);
    }
    auto *form = new QFormLayout;
    form->addRow(texts.msg(QStringLiteral("dlg_format_size")), sizes_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

QSize VideoFormatDialog::chosenSize() const {
    // The fixed case, or an empty combo when nothing was offered, gives back the size the dialog
    // opened with.
    if (!sizes_ || sizes_->currentIndex() < 0) return current_;
    return sizes_->currentData().toSize();
}

VideoSourceDialog::VideoSourceDialog(const InterfaceTexts &texts, PortFactory openPort, QWidget *parent)
    : QDialog(parent), texts_(texts) {
    setObjectName(QStringLiteral("VideoSourceDialog"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_source_title")));
    // With one thread, jobs run one at a time in the order they were started, so writes reach the
    // device in the order the operator made them.
    worker_.setMaxThreadCount(1);
    auto *layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout->addLayout(form_);
    layout->addWidget(okCancel(this));
    worker_.start([this, openPort] {
        std::shared_ptr<V4l2ControlPort> port(openPort());
        // A factory that yields no port gives an empty list. port_ then stays null, and setControl
        // ignores every change.
        QList<DeviceControl> controls = port ? readControls(*port) : QList<DeviceControl>();
        // A queued call to a dialog that is gone by then is dropped with it.
        QMetaObject::invokeMethod(this, [this, port, controls] {
            // port_ is set on the main thread before the editors exist, so their first signals can
            // already write.
            port_ = port;
            showControls(controls);
        }, Qt::QueuedConnection);
    });
}

VideoSourceDialog::VideoSourceDialog(const InterfaceTexts &texts, const QString &address, const QString &state,
                                     QWidget *parent)
    : QDialog(parent), texts_(texts) {
    setObjectName(QStringLiteral("VideoSourceDialog"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_source_title")));
    auto *layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    auto *addressLabel = new QLabel(address, this);
    addressLabel->setObjectName(QStringLiteral("L_source_address"));
    addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form_->addRow(texts.msg(QStringLiteral("dlg_net_url")), addressLabel);
    form_->addRow(texts.msg(QStringLiteral("dlg_state")), new QLabel(state, this));
    layout->addLayout(form_);
    layout->addWidget(okCancel(this, false));
    // Nothing is fetched for a network source. It counts as loaded at once, and with no port and
    // no controls, setControl does nothing.
    loaded_ = true;
}

// The read job captures this, so the pool must be drained before the members it touches are
// destroyed.
VideoSourceDialog::~VideoSourceDialog() { worker_.waitForDone(); }

void VideoSourceDialog::showControls(const QList<DeviceControl> &controls) {
    controls_ = controls;
    loaded_ = true;
    if (controls.isEmpty()) form_->addRow(new QLabel(texts_.msg(QStringLiteral("dlg_no_controls")), this));
    for (const DeviceControl &c : controls) {
        QWidget *editor = nullptr;
        const quint32 id = c.id;
        if (c.kind == DeviceControl::Kind::Boolean) {
            auto *box = new QCheckBox(this);
            // Every editor gets its stored value before it is connected, so setting it up does not
            // write that value back to the device.
            box->setChecked(c.value != 0);
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setControl(id, on ? 1 : 0); });
            editor = box;
        } else if (c.kind == DeviceControl::Kind::Menu) {
            auto *box = new QComboBox(this);
            for (auto it = c.menu.begin(); it != c.menu.end(); ++it) {
                box->addItem(it.value(), it.key());
                if (it.key() == c.value) box->setCurrentIndex(box->count() - 1);
            }
            // activated fires only when the operator picks an item, and the item data is the menu
            // key written as the value.
            connect(box, &QComboBox::activated, this, [this, id, box](int) { setControl(id, box->currentData().toInt()); });
            editor = box;
        } else {
            // Any other kind is a slider over the control's range. A control of 0..255 with step 1
            // moves one unit per arrow key.
            auto *slider = new QSlider(Qt::Horizontal, this);
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            slider->setValue(c.value);
            slider->setMinimumWidth(200);
            connect(slider, &QSlider::valueChanged, this, [this, id](int v) { setControl(id, v); });
            editor = slider;
        }
        editor->setObjectName(controlKey(c.id));
        // Read-only controls still show their value, but their editor is disabled.
        editor->setEnabled(!c.readOnly);
        form_->addRow(c.name, editor);
    }
    // Emitted even when the list is empty, once every editor is in the form.
    emit controlsArrived();
}

void VideoSourceDialog::setControl(quint32 id, int value) {
    const auto found = std::find_if(controls_.begin(), controls_.end(), [id](const DeviceControl &c) { return c.id == id; });
    // Ignores ids that were not read, and every call made before a port arrived or without one.
    if (found == controls_.end() || !port_) return;
    // A repeated id overwrites its recorded value, but each call queues its own write. Dragging a
    // slider from 10 to 13 therefore queues three writes.
    changed_.insert(id, value);
    worker_.start([port = port_, control = *found, value] { writeControl(*port, control, value); });
}

void VideoSourceDialog::reject() {
    // controls_ keeps the values read at opening, because setControl never updates them. Each
    // changed control is written back to that value after any writes still queued.
    for (auto it = changed_.begin(); it != changed_.end(); ++it) {
        const auto found = std::find_if(controls_.begin(), controls_.end(), [&](const DeviceControl &c) { return c.id == it.key(); });
        if (found != controls_.end()) worker_.start([port = port_, control = *found] { writeControl(*port, control, control.value); });
    }
    // Cleared so changedValues reports nothing after Cancel.
    changed_.clear();
    QDialog::reject();
}

// Blocks the caller until every queued read and write has run.
void VideoSourceDialog::finishWrites() { worker_.waitForDone(); }

AudioSourceDialog::AudioSourceDialog(const InterfaceTexts &texts, const QString &source, int sampleRate, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AudioSourceDialog"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_audio_title")));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(texts.msg(QStringLiteral("dlg_audio_source")), new QLabel(source, this));
    // A rate of 48000 reads "48000 Hz, mono". Only OK is offered, since nothing here is editable.
    form->addRow(texts.msg(QStringLiteral("dlg_sample_rate")), new QLabel(QStringLiteral("%1 Hz, mono").arg(sampleRate), this));
    layout->addLayout(form);
    layout->addWidget(okCancel(this, false));
}

CompressorDialog::CompressorDialog(const InterfaceTexts &texts, const QString &codec, int quality, int preSeconds,
                                   QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CompressorDialog"));
    setWindowTitle(texts.msg(QStringLiteral("dlg_codec_title")) + QStringLiteral(": ") + codec);
    quality_ = new QSpinBox(this);
    quality_->setObjectName(QStringLiteral("E_quality"));
    // The range is set before the value, so an out-of-range value is clamped. Quality 150 shows
    // 100, and preSeconds -5 shows 0. The caller reads the results through the quality and
    // preSeconds accessors.
    quality_->setRange(1, 100);
    quality_->setValue(quality);
    preSeconds_ = new QSpinBox(this);
    preSeconds_->setObjectName(QStringLiteral("E_pre_seconds"));
    preSeconds_->setRange(0, 60);
    preSeconds_->setValue(preSeconds);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(texts.msg(QStringLiteral("dlg_quality")), quality_);
    form->addRow(texts.msg(QStringLiteral("dlg_pre_seconds")), preSeconds_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

}  // namespace vc
