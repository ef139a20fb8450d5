#include "viewer/day_view.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QScrollArea>

#include "viewer/day_strip.h"
#include "viewer/event_store.h"

namespace vc {

DayView::DayView(EventStore &store, const ViewerTexts &texts, QWidget *parent)
    : QWidget(parent), store_(store), texts_(texts), date_(new QDateEdit(QDate::currentDate(), this)),
      scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("DayView"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(texts_("viewer_day"), this));
    top->addWidget(date_);
    top->addWidget(new QLabel(texts_("viewer_day_hint"), this), 1);
    scroll_->setWidgetResizable(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll_, 1);
    connect(date_, &QDateEdit::dateChanged, this, &DayView::requestPlan);
    connect(&store_, &EventStore::dayReady, this, &DayView::planReady);
    // Only today grows while the station runs.
    connect(&store_, &EventStore::changed, this, [this] {
        if (date_->date() == QDate::currentDate()) requestPlan();
    });
    // The tab shows its day when it is first opened, not after the station's next write.
    requestPlan();
}

QDate DayView::day() const { return date_->date(); }

void DayView::showDay(const QDate &day) {
    if (date_->date() != day) date_->setDate(day);  // asks through dateChanged
    else requestPlan();
}

void DayView::requestPlan() {
    // A plan looks at every file of the day: while one is computed, further writes of the
    // station ask for one more, not for one each.
    if (pending_ != 0) {
        askAgain_ = true;
        return;
    }
    askAgain_ = false;
    pending_ = nextRequest_++;
    store_.requestDay(pending_, date_->date());
}

void DayView::planReady(quint64 request, const DayPlan &plan) {
    if (request != pending_) return;
    pending_ = 0;
    if (askAgain_) {
        requestPlan();  // this answer is out of date already (another day, or older rows)
        return;
    }
    plan_ = plan;
    // The old strips go as a whole page, later: one of them may be the widget whose click
    // is being answered right now.
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    scroll_->setWidget(stripsOf(plan_));
    emit planShown();
}

QWidget *DayView::stripsOf(const DayPlan &plan) {
    auto *page = new QWidget;
    auto *rows = new QGridLayout(page);
    rows->setColumnStretch(1, 1);
    if (plan.isEmpty()) rows->addWidget(new QLabel(texts_("viewer_day_empty")), 0, 0, 1, 2);
    int at = 0;
    for (auto it = plan.begin(); it != plan.end(); ++it, ++at) {
        auto *label = new QLabel(texts_("viewer_camera") + u' ' + it->camera);
        label->setMinimumWidth(80);
        auto *strip = new DayStrip(date_->date(), *it);
        strip->setObjectName(QStringLiteral("DayStrip") + it->camera);
        connect(strip, &DayStrip::playRequested, this, &DayView::playRequested);
        connect(strip, &DayStrip::stillRequested, this, &DayView::stillRequested);
        rows->addWidget(label, at, 0);
        rows->addWidget(strip, at, 1);
    }
    rows->setRowStretch(at + 1, 1);
    return page;
}

}  // namespace vc
