#include "viewer/day_view.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QScrollArea>

#include "viewer/day_strip.h"
#include "viewer/event_store.h"

namespace vc {

DayView::DayView(EventStore &store, const ViewerTexts &texts, QWidget *parent)
    : QWidget(parent), store_(store), texts_(texts), date_(new QDateEdit(QDate::currentDate(), this)) {
    setObjectName(QStringLiteral("DayView"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(texts_("viewer_day"), this));
    top->addWidget(date_);
    top->addWidget(new QLabel(texts_("viewer_day_hint"), this), 1);
    auto *inner = new QWidget;
    strips_ = new QVBoxLayout(inner);
    strips_->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll, 1);
    connect(date_, &QDateEdit::dateChanged, this, &DayView::showDay);
    connect(&store_, &EventStore::dayReady, this, &DayView::planReady);
    // Only today grows while the station runs.
    connect(&store_, &EventStore::changed, this, [this] {
        if (date_->date() == QDate::currentDate()) showDay(date_->date());
    });
}

QDate DayView::day() const { return date_->date(); }

void DayView::showDay(const QDate &day) {
    if (date_->date() != day) {
        date_->setDate(day);  // comes back here through dateChanged
        return;
    }
    pending_ = nextRequest_++;
    store_.requestDay(pending_, day);
}

void DayView::planReady(quint64 request, const DayPlan &plan) {
    if (request != pending_) return;
    pending_ = 0;
    plan_ = plan;
    while (strips_->count() > 1) {
        QLayoutItem *item = strips_->takeAt(0);
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *child = row->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->layout();
        delete item;
    }
    if (plan.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(texts_("viewer_day_empty")));
        strips_->insertLayout(0, row);
        return;
    }
    int at = 0;
    for (auto it = plan.begin(); it != plan.end(); ++it) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(texts_("viewer_camera") + u' ' + it->camera);
        label->setMinimumWidth(80);
        auto *strip = new DayStrip(date_->date(), *it);
        strip->setObjectName(QStringLiteral("DayStrip") + it->camera);
        connect(strip, &DayStrip::playRequested, this, &DayView::playRequested);
        connect(strip, &DayStrip::stillRequested, this, &DayView::stillRequested);
        row->addWidget(label);
        row->addWidget(strip, 1);
        strips_->insertLayout(at++, row);
    }
}

}  // namespace vc
