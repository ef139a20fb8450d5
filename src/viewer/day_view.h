#pragma once
// The day view: a date and one DayStrip per camera that has stills or recordings that day.
#include <QDate>
#include <QWidget>

#include "viewer/day_spans.h"
#include "viewer/viewer_texts.h"

class QDateEdit;
class QVBoxLayout;

namespace vc {

class EventStore;

class DayView : public QWidget {
    Q_OBJECT
public:
    DayView(EventStore &store, const ViewerTexts &texts, QWidget *parent = nullptr);
    void showDay(const QDate &day);
    QDate day() const;
    const DayPlan &plan() const { return plan_; }

signals:
    void playRequested(const vc::EventRow &recording, qint64 offsetMs);
    void stillRequested(const vc::EventRow &still);

private:
    void planReady(quint64 request, const DayPlan &plan);

    EventStore &store_;
    const ViewerTexts &texts_;
    QDateEdit *date_;
    QVBoxLayout *strips_;
    DayPlan plan_;
    quint64 pending_ = 0;
    quint64 nextRequest_ = 1;
};

}  // namespace vc
