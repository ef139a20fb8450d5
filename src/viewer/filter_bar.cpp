/*
 * Builds the filter controls. Any change to them, or to the search text once typing pauses, reads
 * every control again through filter() and emits the new EventFilter. Apart from the typing timer,
 * the widgets themselves are the only state.
 */
#include "viewer/filter_bar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace vc {

FilterBar::FilterBar(const ViewerTexts &texts, QWidget *parent)
    : QWidget(parent), dated_(new QCheckBox(texts("viewer_from"), this)), from_(new QDateEdit(QDate::currentDate(), this)),
      to_(new QDateEdit(QDate::currentDate(), this)), camera_(new QComboBox(this)),
      system_(new QCheckBox(texts("viewer_kind_system"), this)), stills_(new QCheckBox(texts("viewer_kind_still"), this)),
      recordings_(new QCheckBox(texts("viewer_kind_recording"), this)),
      sensors_(new QCheckBox(texts("viewer_kind_sensor"), this)), grade_(new QComboBox(this)), search_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("FilterBar"));
    // Both dates start at today and stay disabled until the dated box is checked; while it is
    // unchecked, filter() leaves from and to unset.
    for (QDateEdit *edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    // Item data -1 stands for all cameras; each other entry carries its slot number, 0 to
    // kCameras-1.
    camera_->addItem(texts("viewer_all_cameras"), -1);
    for (int n = 0; n < kCameras; ++n) camera_->addItem(texts.cameraName(n), n);
    camera_->setToolTip(texts("viewer_camera_hint"));
    // Every kind starts checked, so the first filter hides no kind.
    for (QCheckBox *kind : {system_, stills_, recordings_, sensors_}) kind->setChecked(true);
    // Data 0 means any grade. The item with g stars carries g, so "***" gives minGrade 3.
    grade_->addItem(texts("viewer_all_grades"), 0);
    for (int g = 1; g <= 5; ++g) grade_->addItem(QString(g, u'*') + QStringLiteral(" ") + texts("viewer_grade_or_higher"), g);
    grade_->setToolTip(texts("viewer_grade_hint"));
    search_->setPlaceholderText(texts("viewer_search"));
    search_->setClearButtonEnabled(true);
    // Each keystroke restarts the single-shot timer, so quick typing emits one filterChanged,
    // kTypingPauseMs after the last key.
    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(dated_);
    layout->addWidget(from_);
    layout->addWidget(new QLabel(texts("viewer_to"), this));
    layout->addWidget(to_);
    layout->addWidget(camera_);
    for (QCheckBox *kind : {system_, stills_, recordings_, sensors_}) layout->addWidget(kind);
    layout->addWidget(grade_);
    layout->addWidget(search_, 1);

    // Turning the range on or off changes the filter, so it is emitted as well.
    connect(dated_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
        changed();
    });
    for (QDateEdit *edit : {from_, to_}) connect(edit, &QDateEdit::dateChanged, this, &FilterBar::changed);
    connect(camera_, &QComboBox::currentIndexChanged, this, &FilterBar::changed);
    connect(grade_, &QComboBox::currentIndexChanged, this, &FilterBar::changed);
    for (QCheckBox *kind : {system_, stills_, recordings_, sensors_}) connect(kind, &QCheckBox::toggled, this, &FilterBar::changed);
    // qOverload<> picks the start() overload that takes no argument.
    connect(search_, &QLineEdit::textChanged, &typing_, qOverload<>(&QTimer::start));
    connect(&typing_, &QTimer::timeout, this, &FilterBar::changed);
}

EventFilter FilterBar::filter() const {
    EventFilter f;
    if (dated_->isChecked()) {
        f.from = from_->date().startOfDay();
        // The end is the midnight after the "to" day, so choosing the same day for both ends
        // covers that day's full 24 hours.
        f.to = to_->date().addDays(1).startOfDay();  // the "to" day is included
    }
    f.camera = camera_->currentData().toInt();
    f.system = system_->isChecked();
    f.stills = stills_->isChecked();
    f.recordings = recordings_->isChecked();
    f.sensors = sensors_->isChecked();
    f.minGrade = grade_->currentData().toInt();
    // Trimmed, so a search of spaces only gives an empty text.
    f.text = search_->text().trimmed();
    return f;
}

void FilterBar::changed() { emit filterChanged(filter()); }

}  // namespace vc
