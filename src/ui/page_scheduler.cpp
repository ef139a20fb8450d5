#include "ui/page_scheduler.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "scheduler/scheduler.h"
#include "settings/interface_texts.h"
#include "ui/panel.h"

namespace vc {
namespace {

constexpr int kStepsHeight = 176;
constexpr int kWhenLeft = 176;
// The camera panel ends inside the setup window; the wide times panel reaches past it.
constexpr int kWhoWidth = 620;
static_assert(SchedulerPage::kWhenWide >= SchedulerPage::kWhenNarrow + 6 + kWhoWidth, "the wide times panel covers the cameras");

// Runs the page's check when a key is released in a time box, after the box took the key.
class KeyUpWatch : public QObject {
public:
    KeyUpWatch(QComboBox *box, std::function<void()> keyUp) : QObject(box), keyUp_(std::move(keyUp)) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyRelease) keyUp_();
        return false;
    }

private:
    std::function<void()> keyUp_;
};

QFrame *stepPanel(const char *name, QWidget *parent, QRect geometry) {
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // Filled with the page's own colour: the widened times panel hides the cameras behind it.
    f->setBackgroundRole(QPalette::Base);
    f->setAutoFillBackground(true);
    f->setGeometry(geometry);
    return f;
}

QLabel *stepTitle(const char *name, QWidget *panel) {
    auto *l = new QLabel(panel);
    l->setObjectName(QLatin1String(name));
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    l->setGeometry(8, 6, 400, 18);
    return l;
}

QComboBox *timeBox(const char *name, int count, int step, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(2);
    for (int v = 0; v < count; v += step) box->addItem(QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')));
    box->setFixedWidth(62);
    return box;
}

QToolButton *pageButton(const char *name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

SchedulerPage::SchedulerPage(Scheduler &scheduler, const InterfaceTexts &texts,
                             TabSheet *page, QObject *parent)
    : QObject(parent), scheduler_(scheduler), texts_(texts) {
    setObjectName(QStringLiteral("SchedulerPage"));
    beep = [] { QApplication::beep(); };
    build(page);
    showChoice(ScheduleChoice{});
    showSchedule();
    connect(&scheduler_, &Scheduler::scheduleChanged, this, &SchedulerPage::showSchedule);
    // The column titles follow the interface texts, which arrive after the page is built.
    page->installEventFilter(this);
}

bool SchedulerPage::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Show) showSchedule();
    return false;
}

void SchedulerPage::build(TabSheet *page) {
    auto *steps = new QWidget(page);
    steps->setObjectName(QStringLiteral("P_sch_steps"));
    steps->setFixedHeight(kStepsHeight);
    steps->setMinimumWidth(kWhenLeft + SchedulerPage::kWhenNarrow + 6 + kWhoWidth);

    // STEP 1: the task.
    QFrame *what = stepPanel("P_sch_what", steps, {0, 0, kWhenLeft - 6, kStepsHeight});
    stepTitle("L_sch_step1", what);
    for (int i = 0; i < 3; ++i) {
        RB_act[i] = new QRadioButton(what);
        RB_act[i]->setObjectName(QStringLiteral("RB_act%1").arg(i));
        RB_act[i]->setGeometry(12, 36 + 30 * i, kWhenLeft - 30, 22);
    }
    connect(RB_act[0], &QRadioButton::clicked, this, &SchedulerPage::RB_act0Click);
    connect(RB_act[1], &QRadioButton::clicked, this, &SchedulerPage::RB_act0Click);
    connect(RB_act[2], &QRadioButton::clicked, this, &SchedulerPage::RB_act2Click);

    // STEP 3: the cameras, beneath the times panel's wide form.
    const int whoLeft = kWhenLeft + kWhenNarrow + 6;
    P_sch_who = stepPanel("P_sch_who", steps, {whoLeft, 0, kWhoWidth, kStepsHeight});
    stepTitle("L_sch_step3", P_sch_who);
    for (int n = 0; n < kScheduleSlots; ++n) {
        CB_cam[n] = new QCheckBox(P_sch_who);
        CB_cam[n]->setObjectName(QStringLiteral("CB_cam%1").arg(n));
        CB_cam[n]->setGeometry(12 + 100 * (n / 4), 36 + 30 * (n % 4), 96, 22);
    }

    // STEP 2: the times, raised above the cameras.
    P_sch_when = stepPanel("P_sch_when", steps, {kWhenLeft, 0, kWhenNarrow, kStepsHeight});
    stepTitle("L_sch_step2", P_sch_when);
    CBox_hh1 = timeBox("CBox_hh1", 24, 1, P_sch_when);
    CBox_mm1 = timeBox("CBox_mm1", 60, 5, P_sch_when);
    CBox_hh2 = timeBox("CBox_hh2", 24, 1, P_sch_when);
    CBox_mm2 = timeBox("CBox_mm2", 60, 5, P_sch_when);
    auto *start = new QLabel(P_sch_when);
    start->setObjectName(QStringLiteral("L_sch_start"));
    start->setGeometry(12, 36, 190, 18);
    CBox_hh1->move(12, 58);
    CBox_mm1->move(84, 58);
    auto *stop = new QLabel(P_sch_when);
    stop->setObjectName(QStringLiteral("L_sch_stop"));
    stop->setGeometry(12, 98, 190, 18);
    CBox_hh2->move(12, 120);
    CBox_mm2->move(84, 120);
    P_sch_when->raise();
    for (QComboBox *hour : {CBox_hh1, CBox_hh2})
        new KeyUpWatch(hour, [this, hour] { CBox_hh1KeyUp(hour); });
    for (QComboBox *minute : {CBox_mm1, CBox_mm2})
        new KeyUpWatch(minute, [this, minute] { CBox_mm1KeyUp(minute); });

    // STEP 4: the weekdays.
    auto *days = stepPanel("P_sch_days", page, {});
    auto *daysLayout = new QHBoxLayout(days);
    auto *daysTitle = new QLabel(days);
    daysTitle->setObjectName(QStringLiteral("L_sch_step4"));
    QFont bold = daysTitle->font();
    bold.setBold(true);
    daysTitle->setFont(bold);
    daysLayout->addWidget(daysTitle);
    for (int k = 0; k < 7; ++k) {
        CB_d[k] = new QCheckBox(days);
        CB_d[k]->setObjectName(QStringLiteral("CB_d%1").arg(k + 1));
        daysLayout->addWidget(CB_d[k]);
    }
    daysLayout->addStretch();

    auto *buttons = new QHBoxLayout;
    SB_sch_add = pageButton("SB_sch_add", page);
    SB_sch_update = pageButton("SB_sch_update", page);
    SB_sch_del = pageButton("SB_sch_del", page);
    SB_sch_close = pageButton("SB_sch_close", page);
    SB_sch_help = pageButton("SB_sch_help", page);
    for (QToolButton *b : {SB_sch_add, SB_sch_update, SB_sch_del}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(SB_sch_close);
    buttons->addWidget(SB_sch_help);
    connect(SB_sch_add, &QToolButton::clicked, this, &SchedulerPage::SB_sch_addClick);
    connect(SB_sch_update, &QToolButton::clicked, this, &SchedulerPage::SB_sch_updateClick);
    connect(SB_sch_del, &QToolButton::clicked, this, &SchedulerPage::SB_sch_delClick);
    connect(SB_sch_close, &QToolButton::clicked, this, &SchedulerPage::SB_sch_closeClick);
    connect(SB_sch_help, &QToolButton::clicked, this, &SchedulerPage::SB_sch_helpClick);

    // One column: the operator reads the task; its stored code rides along as the row's data.
    VE_sch = new QTableWidget(0, 1, page);
    VE_sch->setObjectName(QStringLiteral("VE_sch"));
    VE_sch->setSelectionBehavior(QAbstractItemView::SelectRows);
    VE_sch->setSelectionMode(QAbstractItemView::SingleSelection);
    VE_sch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VE_sch->verticalHeader()->hide();
    VE_sch->horizontalHeader()->setStretchLastSection(true);
    connect(VE_sch, &QTableWidget::cellClicked, this, &SchedulerPage::VE_schClick);
    connect(VE_sch, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!showing_ && row >= 0 && row != previous) VE_schClick();
    });

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(steps);
    layout->addWidget(days);
    layout->addLayout(buttons);
    layout->addWidget(VE_sch, 1);
}

int SchedulerPage::selectedRow() const {
    if (scheduler_.schedule().isEmpty()) return -1;
    return std::clamp(VE_sch->currentRow(), 0, scheduler_.schedule().count() - 1);
}

void SchedulerPage::selectRow(int row) {
    VE_sch->setCurrentCell(row, 0);
    VE_sch->selectRow(row);
}

void SchedulerPage::showSchedule() {
    const Schedule &schedule = scheduler_.schedule();
    const int keep = VE_sch->currentRow();
    showing_ = true;
    VE_sch->setHorizontalHeaderLabels({texts_.msg(QStringLiteral("sch_col_task"))});
    VE_sch->setRowCount(schedule.count());
    for (int i = 0; i < schedule.count(); ++i) {
        auto *task = new QTableWidgetItem(schedule.at(i).description);
        task->setData(kScheduleCodeRole, schedule.at(i).code);
        VE_sch->setItem(i, 0, task);
    }
    // A list always shows a selected row, as the operator's Update and Remove act on it.
    if (schedule.count() > 0) selectRow(std::clamp(keep, 0, schedule.count() - 1));
    showing_ = false;
}

ScheduleChoice SchedulerPage::choice() const {
    ScheduleChoice c;
    for (int i = 0; i < 3; ++i)
        if (RB_act[i]->isChecked()) c.task = ScheduleTask(i);
    c.startHour = CBox_hh1->currentText();
    c.startMinute = CBox_mm1->currentText();
    c.stopHour = CBox_hh2->currentText();
    c.stopMinute = CBox_mm2->currentText();
    for (int n = 0; n < kScheduleSlots; ++n) c.cameras[n] = CB_cam[n]->isChecked();
    for (int k = 0; k < 7; ++k) c.days[k] = CB_d[k]->isChecked();
    return c;
}

void SchedulerPage::showChoice(const ScheduleChoice &c) {
    RB_act[int(c.task)]->setChecked(true);
    CBox_hh1->setEditText(c.startHour);
    CBox_mm1->setEditText(c.startMinute);
    CBox_hh2->setEditText(c.stopHour);
    CBox_mm2->setEditText(c.stopMinute);
    for (int n = 0; n < kScheduleSlots; ++n) CB_cam[n]->setChecked(c.cameras[n]);
    for (int k = 0; k < 7; ++k) CB_d[k]->setChecked(c.days[k]);
    if (c.task == ScheduleTask::ArmSystem)
        RB_act2Click();
    else
        RB_act0Click();
}

bool SchedulerPage::storeEntry() {
    const std::optional<ScheduleRow> row = buildScheduleRow(choice(), scheduler_.words());
    if (!row) {
        beep();
        return false;
    }
    scheduler_.store(*row);
    return true;
}

void SchedulerPage::SB_sch_addClick() { storeEntry(); }

void SchedulerPage::SB_sch_updateClick() {
    const int selected = selectedRow();
    // With no entry there is nothing to put the new one in place of.
    if (selected < 0) {
        beep();
        return;
    }
    const int before = scheduler_.schedule().count();
    if (!storeEntry() || scheduler_.schedule().count() <= before) return;
    scheduler_.removeAt(selected);
    selectRow(scheduler_.schedule().count() - 1);
    VE_schClick();
}

void SchedulerPage::SB_sch_delClick() {
    const int selected = selectedRow();
    if (selected < 0) return;
    scheduler_.removeAt(selected);
    if (scheduler_.schedule().isEmpty()) return;
    selectRow(std::min(selected, scheduler_.schedule().count() - 1));
    VE_schClick();
}

void SchedulerPage::VE_schClick() {
    const int row = selectedRow();
    if (row < 0) return;
    showChoice(choiceOfCode(scheduler_.schedule().at(row).code, choice()));
}

void SchedulerPage::checkTimeBox(QComboBox *box, int highest) {
    if (timeFieldAccepts(box->currentText(), highest)) return;
    beep();
    box->setEditText(QStringLiteral("00"));
    box->lineEdit()->selectAll();
    box->setFocus();
}

void SchedulerPage::CBox_hh1KeyUp(QComboBox *box) { checkTimeBox(box, 23); }

void SchedulerPage::CBox_mm1KeyUp(QComboBox *box) { checkTimeBox(box, 59); }

void SchedulerPage::RB_act0Click() { P_sch_when->resize(kWhenNarrow, P_sch_when->height()); }

void SchedulerPage::RB_act2Click() { P_sch_when->resize(kWhenWide, P_sch_when->height()); }

void SchedulerPage::SB_sch_closeClick() {
    scheduler_.save();
    emit closed();
}

void SchedulerPage::SB_sch_helpClick() { emit helpRequested(QStringLiteral("Scheduler")); }

}  // namespace vc
