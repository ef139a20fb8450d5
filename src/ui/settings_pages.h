#pragma once
// The system settings pages `settingsSheet`: the page control `settingsTabs` with its six pages, each
// holding one inner page control with the input controls, built from the settings table.
// Every keyed control is a direct child of its inner page, so the walk that fills and
// collects the pages finds it; its class follows the key's kind (flag: check box or, for
// "RB" keys, radio button; text and number: edit field; index: choice box).
//
// Controls live on a grid per inner page: single keys flow as caption and field, families
// of eight or sixteen numbered keys (per camera, per sensor) form a table, one row per
// number. Each table block leaves a spare last column that the page's own controls use
// (the voice-alert test buttons).
#include <QString>
#include <QVector>
#include <array>

class QGridLayout;
class QTabWidget;
class QToolButton;
class QWidget;

namespace vc {

class TabSheet;

struct SystemPages {
    TabSheet *settingsSheet = nullptr;
    QTabWidget *settingsTabs = nullptr;
    QVector<TabSheet *> inner;                 // Tab0_0, Tab1_0, Tab2_0, Tab3_0, Tab3_1, Tab4_0, Tab5_0
    std::array<QToolButton *, 6> pageButtons{};  // SB_sys_general .. SB_sys_record, tags 0 to 5
    QToolButton *saveButton = nullptr;
    QToolButton *cancelButton = nullptr;
    QToolButton *settingsHelpButton = nullptr;

    TabSheet *innerPage(const QString &name) const;
};

SystemPages buildSystemPages(QTabWidget *pageTabs);

// The grid of an inner page; the page's own controls go on it too.
QGridLayout *pageGrid(QWidget *innerPage);
// The spare cell right of a family member's row (its test button's place), as row and
// column of the page's grid; false when `member` is no table cell.
bool spareCellOf(QWidget *member, int *row, int *column);

}  // namespace vc
