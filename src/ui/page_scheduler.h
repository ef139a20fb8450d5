#pragma once
// The Scheduler page `Tab_scheduler`: an entry is built in four steps (task, times,
// cameras, weekdays) and appended, put in place of the selected one, or removed; the list
// `VE_sch` shows the scheduler's entries. A refused entry or time is answered by a beep.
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

    void SB_sch_addClick();
    void SB_sch_updateClick();
    void SB_sch_delClick();
    void VE_schClick();
    void CBox_hh1KeyUp(QComboBox *box);
    void CBox_mm1KeyUp(QComboBox *box);
    void RB_act0Click();
    void RB_act2Click();
    void SB_sch_closeClick();
    void SB_sch_helpClick();

    // The selected row of `VE_sch`, -1 when the list is empty.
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
    std::array<QRadioButton *, 3> RB_act{};
    QComboBox *CBox_hh1 = nullptr, *CBox_mm1 = nullptr, *CBox_hh2 = nullptr, *CBox_mm2 = nullptr;
    std::array<QCheckBox *, kScheduleSlots> CB_cam{};
    std::array<QCheckBox *, 7> CB_d{};
    QFrame *P_sch_when = nullptr, *P_sch_who = nullptr;
    QTableWidget *VE_sch = nullptr;
    QToolButton *SB_sch_add = nullptr, *SB_sch_update = nullptr, *SB_sch_del = nullptr, *SB_sch_close = nullptr,
                *SB_sch_help = nullptr;
    bool showing_ = false;  // the list is being refilled: selection changes load nothing
};

}  // namespace vc
