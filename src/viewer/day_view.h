#pragma once
// The day view: a date and one DayStrip per camera that has stills or recordings that day.
// The day is asked for as soon as the view is made and again whenever the station writes
// while today is shown; one plan is computed at a time and the newest answer wins.
#include <QDate>
#include <QWidget>

#include "viewer/day_spans.h"
#include "viewer/viewer_texts.h"

class QDateEdit;
class QScrollArea;

namespace vc {

class EventStore;

class DayView : public QWidget {
    Q_OBJECT
public:
    DayView(EventStore &store, const ViewerTexts &texts, QWidget *parent = nullptr);
    void showDay(const QDate &day);
    QDate day() const;
    const DayPlan &plan() const { return plan_; }
    // True while a plan is being computed.
    bool loading() const { return pending_ != 0; }

signals:
    void playRequested(const vc::EventRow &recording, qint64 offsetMs);
    void stillRequested(const vc::EventRow &still);
    // A plan arrived and its strips are shown.
    void planShown();

private:
    void requestPlan();
    void planReady(quint64 request, const DayPlan &plan);
    // The strips of `plan_` on a fresh page of the scroll area.
    QWidget *stripsOf(const DayPlan &plan);

    EventStore &store_;
    const ViewerTexts &texts_;
    QDateEdit *date_;
    QScrollArea *scroll_;
    DayPlan plan_;
    quint64 pending_ = 0;
    bool askAgain_ = false;  // the station wrote (or the date changed) while a plan was computed
    quint64 nextRequest_ = 1;
};

}  // namespace vc
