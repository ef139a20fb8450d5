/*
 * Builds the scheduler page, keeps it in step with the Scheduler, and turns the operator's edits
 * into stored entries. The page has four step panels (task radio buttons, start and stop times,
 * cameras, weekdays), a row of buttons and a one-column table of entries. choice() reads all
 * controls into a ScheduleChoice and showChoice writes one back. Add and Update pass a choice
 * through buildScheduleRow to Scheduler::store. Choosing a table row decodes its stored code with
 * choiceOfCode into the controls. The table is redrawn by showSchedule on each scheduleChanged and
 * each time the page is shown. The third task widens the times panel over the cameras panel.
 */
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

// Height shared by the three step panels and their row.
constexpr int kStepsHeight = 176;
// Left edge of the times panel, and the width (less a 6 pixel gap) of the task panel.
constexpr int kWhenLeft = 176;
// The camera panel ends inside the setup window; the wide times panel reaches past it.
constexpr int kWhoWidth = 620;
// The times panel's right edge when wide is kWhenLeft + kWhenWide. The cameras panel ends at
// kWhenLeft + kWhenNarrow + 6 + kWhoWidth. The check makes the first reach at least the second, so
// the widened panel fully covers the cameras.
static_assert(SchedulerPage::kWhenWide >= SchedulerPage::kWhenNarrow + 6 + kWhoWidth, "the wide times panel covers the cameras");

// Runs the page's check when a key is released in a time box, after the box took the key.
class KeyUpWatch : public QObject {
public:
    // The watcher is parented to the box, so it is deleted with it.
    KeyUpWatch(QComboBox *box, std::function<void()> keyUp) : QObject(box), keyUp_(std::move(keyUp)) {
        box->installEventFilter(this);
    }

protected:
    // Key release comes after the box has handled the key press, so the check sees the text with
    // the typed digit in it. Returning false leaves the event to the box.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyRelease) keyUp_();
        return false;
    }

private:
    std::function<void()> keyUp_;
};

// Panels are placed by absolute geometry inside their parent, except the weekdays panel, which is
// laid out.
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

// Editable two-digit boxes, zero-padded. count 60 with step 5 gives 00, 05 … 55 (12 items); count
// 24 with step 1 gives 00 … 23. NoInsert keeps typed text out of the list, and the edit holds at
// most two characters.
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

// This pageButton sits in its own anonymous namespace and, unlike the General page's, sets a
// minimum width of 90.
QToolButton *pageButton(const char *name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

// beep is a replaceable callable. After build, a default ScheduleChoice is shown so the controls
// start in a defined state, and then the table is drawn.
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

// Each Show redraws the table, which also sets the column title from the current texts.
bool SchedulerPage::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Show) showSchedule();
    return false;
}

void SchedulerPage::build(TabSheet *page) {
    auto *steps = new QWidget(page);
    steps->setObjectName(QStringLiteral("P_sch_steps"));
    steps->setFixedHeight(kStepsHeight);
    // The minimum width fits the task panel, the narrow times panel, the gap and the cameras panel
    // side by side.
    steps->setMinimumWidth(kWhenLeft + SchedulerPage::kWhenNarrow + 6 + kWhoWidth);

    // STEP 1: the task.
    QFrame *what = stepPanel("P_sch_what", steps, {0, 0, kWhenLeft - 6, kStepsHeight});
    stepTitle("L_sch_step1", what);
    // Three task buttons 30 pixels apart, at y 36, 66 and 96.
    for (int i = 0; i < 3; ++i) {
        actionButtons[i] = new QRadioButton(what);
        actionButtons[i]->setObjectName(QStringLiteral("RB_act%1").arg(i));
        actionButtons[i]->setGeometry(12, 36 + 30 * i, kWhenLeft - 30, 22);
    }
    connect(actionButtons[0], &QRadioButton::clicked, this, &SchedulerPage::actionChosen);
    connect(actionButtons[1], &QRadioButton::clicked, this, &SchedulerPage::actionChosen);
    // Only the third task button widens the times panel; the other two narrow it.
    connect(actionButtons[2], &QRadioButton::clicked, this, &SchedulerPage::programActionChosen);

    // STEP 3: the cameras, beneath the times panel's wide form.
    const int whoLeft = kWhenLeft + kWhenNarrow + 6;
    whoFrame = stepPanel("P_sch_who", steps, {whoLeft, 0, kWhoWidth, kStepsHeight});
    stepTitle("L_sch_step3", whoFrame);
    // Cameras fill columns of four: n = 5 goes to column 1 (x 112) and row 1 (y 66).
    for (int n = 0; n < kScheduleSlots; ++n) {
        cameraBoxes[n] = new QCheckBox(whoFrame);
        cameraBoxes[n]->setObjectName(QStringLiteral("CB_cam%1").arg(n));
        cameraBoxes[n]->setGeometry(12 + 100 * (n / 4), 36 + 30 * (n % 4), 96, 22);
    }

    // STEP 2: the times, raised above the cameras.
    whenFrame = stepPanel("P_sch_when", steps, {kWhenLeft, 0, kWhenNarrow, kStepsHeight});
    stepTitle("L_sch_step2", whenFrame);
    fromHourCombo = timeBox("CBox_hh1", 24, 1, whenFrame);
    fromMinuteCombo = timeBox("CBox_mm1", 60, 5, whenFrame);
    toHourCombo = timeBox("CBox_hh2", 24, 1, whenFrame);
    toMinuteCombo = timeBox("CBox_mm2", 60, 5, whenFrame);
    auto *start = new QLabel(whenFrame);
    start->setObjectName(QStringLiteral("L_sch_start"));
    start->setGeometry(12, 36, 190, 18);
    fromHourCombo->move(12, 58);
    fromMinuteCombo->move(84, 58);
    auto *stop = new QLabel(whenFrame);
    stop->setObjectName(QStringLiteral("L_sch_stop"));
    stop->setGeometry(12, 98, 190, 18);
    toHourCombo->move(12, 120);
    toMinuteCombo->move(84, 120);
    // Raised so that, when widened, the times panel lies over the cameras panel rather than under
    // it.
    whenFrame->raise();
    // Hour boxes are checked against 23 and minute boxes against 59 after each key.
    for (QComboBox *hour : {fromHourCombo, toHourCombo})
        new KeyUpWatch(hour, [this, hour] { hourTyped(hour); });
    for (QComboBox *minute : {fromMinuteCombo, toMinuteCombo})
        new KeyUpWatch(minute, [this, minute] { minuteTyped(minute); });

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
        dayBoxes[k] = new QCheckBox(days);
        // Weekday boxes are named CB_d1 to CB_d7, one-based, while dayBoxes is zero-based.
        dayBoxes[k]->setObjectName(QStringLiteral("CB_d%1").arg(k + 1));
        daysLayout->addWidget(dayBoxes[k]);
    }
    daysLayout->addStretch();

    auto *buttons = new QHBoxLayout;
    addButton = pageButton("SB_sch_add", page);
    updateButton = pageButton("SB_sch_update", page);
    deleteButton = pageButton("SB_sch_del", page);
    closeButton = pageButton("SB_sch_close", page);
    helpButton = pageButton("SB_sch_help", page);
    for (QToolButton *b : {addButton, updateButton, deleteButton}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    buttons->addWidget(helpButton);
    connect(addButton, &QToolButton::clicked, this, &SchedulerPage::addEntry);
    connect(updateButton, &QToolButton::clicked, this, &SchedulerPage::updateEntry);
    connect(deleteButton, &QToolButton::clicked, this, &SchedulerPage::deleteEntry);
    connect(closeButton, &QToolButton::clicked, this, &SchedulerPage::closeScheduler);
    connect(helpButton, &QToolButton::clicked, this, &SchedulerPage::showSchedulerHelp);

    // One column: the operator reads the task; its stored code rides along as the row's data.
    entryTable = new QTableWidget(0, 1, page);
    entryTable->setObjectName(QStringLiteral("VE_sch"));
    entryTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    entryTable->setSelectionMode(QAbstractItemView::SingleSelection);
    entryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entryTable->verticalHeader()->hide();
    entryTable->horizontalHeader()->setStretchLastSection(true);
    connect(entryTable, &QTableWidget::cellClicked, this, &SchedulerPage::entryChosen);
    // Current-cell changes load the entry only when not inside showSchedule and only when the row
    // really changed, so a redraw does not overwrite the controls. A click on the current row
    // still loads it through cellClicked.
    connect(entryTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!showing_ && row >= 0 && row != previous) entryChosen();
    });

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(steps);
    layout->addWidget(days);
    layout->addLayout(buttons);
    layout->addWidget(entryTable, 1);
}

// Returns -1 only for an empty schedule. Otherwise currentRow is clamped into range, so no current
// row (-1) counts as row 0; with 3 entries, row 5 would become 2.
int SchedulerPage::selectedRow() const {
    if (scheduler_.schedule().isEmpty()) return -1;
    return std::clamp(entryTable->currentRow(), 0, scheduler_.schedule().count() - 1);
}

void SchedulerPage::selectRow(int row) {
    entryTable->setCurrentCell(row, 0);
    entryTable->selectRow(row);
}

// showing_ is set during the rebuild to keep currentCellChanged from loading entries. The old
// current row is clamped to the new count: keep 4 with 3 entries selects row 2.
void SchedulerPage::showSchedule() {
    const Schedule &schedule = scheduler_.schedule();
    const int keep = entryTable->currentRow();
    showing_ = true;
    entryTable->setHorizontalHeaderLabels({texts_.msg(QStringLiteral("sch_col_task"))});
    entryTable->setRowCount(schedule.count());
    for (int i = 0; i < schedule.count(); ++i) {
        auto *task = new QTableWidgetItem(schedule.at(i).description);
        task->setData(kScheduleCodeRole, schedule.at(i).code);
        entryTable->setItem(i, 0, task);
    }
    // A list always shows a selected row, as the operator's Update and Remove act on it.
    if (schedule.count() > 0) selectRow(std::clamp(keep, 0, schedule.count() - 1));
    showing_ = false;
}

// If several task buttons were checked the last one would win; if none is, the default task of
// ScheduleChoice stays. Times are taken as the typed text, unchecked.
ScheduleChoice SchedulerPage::choice() const {
    ScheduleChoice c;
    for (int i = 0; i < 3; ++i)
        if (actionButtons[i]->isChecked()) c.task = ScheduleTask(i);
    c.startHour = fromHourCombo->currentText();
    c.startMinute = fromMinuteCombo->currentText();
    c.stopHour = toHourCombo->currentText();
    c.stopMinute = toMinuteCombo->currentText();
    for (int n = 0; n < kScheduleSlots; ++n) c.cameras[n] = cameraBoxes[n]->isChecked();
    for (int k = 0; k < 7; ++k) c.days[k] = dayBoxes[k]->isChecked();
    return c;
}

// The task value indexes actionButtons, so it must be 0 to 2. After the boxes are set, the times
// panel is resized to match the task.
void SchedulerPage::showChoice(const ScheduleChoice &c) {
    actionButtons[int(c.task)]->setChecked(true);
    fromHourCombo->setEditText(c.startHour);
    fromMinuteCombo->setEditText(c.startMinute);
    toHourCombo->setEditText(c.stopHour);
    toMinuteCombo->setEditText(c.stopMinute);
    for (int n = 0; n < kScheduleSlots; ++n) cameraBoxes[n]->setChecked(c.cameras[n]);
    for (int k = 0; k < 7; ++k) dayBoxes[k]->setChecked(c.days[k]);
    if (c.task == ScheduleTask::ArmSystem)
        programActionChosen();
    else
        actionChosen();
}

// If buildScheduleRow rejects the choice, the page beeps and nothing is stored.
bool SchedulerPage::storeEntry() {
    const std::optional<ScheduleRow> row = buildScheduleRow(choice(), scheduler_.words());
    if (!row) {
        beep();
        return false;
    }
    scheduler_.store(*row);
    return true;
}

void SchedulerPage::addEntry() { storeEntry(); }

// The new entry is stored first. The old one is removed only if the count grew, so a failed or
// non-adding store leaves the schedule as it was. The last row is then selected and loaded.
void SchedulerPage::updateEntry() {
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
    entryChosen();
}

// After a removal the same index is selected again, or the last row if the removed one was last.
// An emptied schedule leaves the controls as they are.
void SchedulerPage::deleteEntry() {
    const int selected = selectedRow();
    if (selected < 0) return;
    scheduler_.removeAt(selected);
    if (scheduler_.schedule().isEmpty()) return;
    selectRow(std::min(selected, scheduler_.schedule().count() - 1));
    entryChosen();
}

// The current controls are passed as the base choice for decoding the row's code.
void SchedulerPage::entryChosen() {
    const int row = selectedRow();
    if (row < 0) return;
    showChoice(choiceOfCode(scheduler_.schedule().at(row).code, choice()));
}

// A rejected value beeps, is replaced by "00", and is selected with focus so the next key
// overwrites it.
void SchedulerPage::checkTimeBox(QComboBox *box, int highest) {
    if (timeFieldAccepts(box->currentText(), highest)) return;
    beep();
    box->setEditText(QStringLiteral("00"));
    box->lineEdit()->selectAll();
    box->setFocus();
}

void SchedulerPage::hourTyped(QComboBox *box) { checkTimeBox(box, 23); }

void SchedulerPage::minuteTyped(QComboBox *box) { checkTimeBox(box, 59); }

void SchedulerPage::actionChosen() { whenFrame->resize(kWhenNarrow, whenFrame->height()); }

void SchedulerPage::programActionChosen() { whenFrame->resize(kWhenWide, whenFrame->height()); }

// The schedule is saved before closed is emitted.
void SchedulerPage::closeScheduler() {
    scheduler_.save();
    emit closed();
}

void SchedulerPage::showSchedulerHelp() { emit helpRequested(QStringLiteral("Scheduler")); }

}  // namespace vc
