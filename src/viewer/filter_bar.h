#pragma once
// The filter controls above the event list: date range, camera, kinds, lowest grade and a
// search text (applied a moment after typing stops).
#include <QTimer>
#include <QWidget>

#include "eventlog/event_filter.h"
#include "viewer/viewer_texts.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace vc {

class FilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCameras = 16;
    static constexpr int kTypingPauseMs = 300;

    FilterBar(const ViewerTexts &texts, QWidget *parent = nullptr);
    EventFilter filter() const;

signals:
    void filterChanged(const vc::EventFilter &filter);

private:
    void changed();

    QCheckBox *dated_;
    QDateEdit *from_;
    QDateEdit *to_;
    QComboBox *camera_;
    QCheckBox *system_;
    QCheckBox *stills_;
    QCheckBox *recordings_;
    QCheckBox *sensors_;
    QComboBox *grade_;
    QLineEdit *search_;
    QTimer typing_;
};

}  // namespace vc
