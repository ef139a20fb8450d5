#pragma once
// The Scheduler page `schedulerSheet`: an entry is built in four steps (task, times,
// cameras, weekdays) and appended, put in place of the selected one, or removed; the list
// `entryTable` shows the scheduler's entries. A refused entry or time is answered by a beep.
// Closing the page saves schedule.dat and returns to the home page.
#include <QObject>
#include <array>
#include <functional>

#include "scheduler/schedule_entry.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace vc {

class InterfaceTexts;
class Scheduler;
class TabSheet;

class SchedulerPage : public QObject {
    Q_OBJECT
public:
    // The times panel's widths: beside the camera panel, and over it for "Arm system".
    static constexpr int kWhenNarrow = 217;
    static constexpr int kWhenWide = 900;
    // The list shows each entry's description; its stored code is the row's data in this role.
    static constexpr int kScheduleCodeRole = Qt::UserRole;

    SchedulerPage(Scheduler &scheduler, const InterfaceTexts &texts, TabSheet *page,
                  QObject *parent = nullptr);

    void addEntry();
    void updateEntry();
    void deleteEntry();
    void entryChosen();
    void hourTyped(QComboBox *box);
    void minuteTyped(QComboBox *box);
    void actionChosen();
    void programActionChosen();
    void closeScheduler();
    void showSchedulerHelp();

    // The selected row of `entryTable`, -1 when the list is empty.
    int selectedRow() const;

    // The system's beep; tests count the refusals instead.
    std::function<void()> beep;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The page was closed: the centre shows its home page.
    void closed();
    // The help button: the centre shows the page of `topic` in its help window.
    void helpRequested(const QString &topic);

private:
    void build(TabSheet *page);
    void showSchedule();
    void selectRow(int row);
    // Builds the entry of the four steps and stores it; false (and a beep) when refused.
    bool storeEntry();
    ScheduleChoice choice() const;
    void showChoice(const ScheduleChoice &c);
    void checkTimeBox(QComboBox *box, int highest);

    Scheduler &scheduler_;
    const InterfaceTexts &texts_;
    std::array<QRadioButton *, 3> actionButtons{};
    QComboBox *fromHourCombo = nullptr, *fromMinuteCombo = nullptr, *toHourCombo = nullptr, *toMinuteCombo = nullptr;
    std::array<QCheckBox *, kScheduleSlots> cameraBoxes{};
    std::array<QCheckBox *, 7> dayBoxes{};
    QFrame *whenFrame = nullptr, *whoFrame = nullptr;
    QTableWidget *entryTable = nullptr;
    QToolButton *addButton = nullptr, *updateButton = nullptr, *deleteButton = nullptr, *closeButton = nullptr,
                *helpButton = nullptr;
    bool showing_ = false;  // the list is being refilled: selection changes load nothing
};

}  // namespace vc
