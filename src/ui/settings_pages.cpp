/*
 * Builds the six system settings pages from the settings table. Each outer page holds an inner
 * page control: Alarm gets two inner pages, the second taking keys with "Sen" or "sensor", and
 * every other page gets one. layOut then puts a grid on each inner page. The controls are made in
 * table order as direct children of the inner page, so the walk finds them. Single keys flow as
 * caption and field. Numbered families of eight or more members form a table below them, and each
 * table cell records its row and spare column for spareCellOf. Under the pages sit checkable,
 * exclusive page buttons and Save, Cancel and Help; the outer tab bar is hidden, so the buttons
 * choose the page.
 */
#include "ui/settings_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/settings_keys.h"
#include "settings/settings_table.h"
#include "ui/caption_pass.h"
#include "ui/panel.h"

namespace vc {
namespace {

struct PageDesign {
    SettingsPage page;
    const char *outer;    // the page of settingsTabs
    const char *button;   // its page button
    const char *topic;    // its help topic
};

// The array index is the page's number: it names the inner pages "Tab<i>_<n>" and the page
// controls "PGC<i>", it is the page button's tag, and showSettingsPage uses it as the outer index
// (2 is Remote, 3 is Alarm).
constexpr PageDesign kPages[] = {
    {SettingsPage::General, "Tab_General", "SB_sys_general", "General"},
    {SettingsPage::Storage, "Tab_Storage", "SB_sys_storage", "Storage"},
    {SettingsPage::Remote, "Tab_Remote", "SB_sys_remote", "Remote"},
    {SettingsPage::Alarm, "Tab_Alarm", "SB_sys_alarm", "Alarm"},
    {SettingsPage::Sensor, "Tab_Sensor", "SB_sys_sensor", "Sensor"},
    {SettingsPage::Recording, "Tab_Record", "SB_sys_record", "Record"},
};

// Single keys flow in this many caption-and-field pairs per row.
// The narrowest a settings field may be: room for a host name or a path's end.
constexpr int kFieldMinimumWidth = 150;

// Each pair takes two grid columns: the Remote page's first inner page and the Alarm sensor page
// take three pairs, Storage takes one, and every other inner page takes two.
int pairsPerRow(const QString &innerName) {
    if (innerName == QLatin1String("Tab2_0") || innerName == QLatin1String("Tab3_1")) return 3;
    if (innerName == QLatin1String("Tab1_0")) return 1;
    return 2;
}

// The sensor part of the Alarm page goes on its second inner page.
bool onSensorAlarmPage(const QString &key) {
    // The match is case-sensitive: "CB_SenCam0" goes to the sensor page, but "CB_sen3_1" contains
    // neither "Sen" nor "sensor" and stays on the first page.
    return key.contains(QLatin1String("Sen")) || key.contains(QLatin1String("sensor"));
}

bool isMasked(const QString &key) {
    return isSecretSetting(key);
}

// A hidden field: the modem port the port selector writes; the operator picks in the selector.
bool isHidden(const QString &key) { return key == keys::ModemPort.name(); }

// "CB_sen3_1" is member 3 of the family "CB_sen#_1".
struct FamilyMember {
    QString family;
    int number = -1;
};

FamilyMember familyOf(const QString &key) {
    // A prefix ending in a letter, the member's digits, then an optional "_0", "_1" or "R".
    // "E_cam12R" gives family "E_cam#R" and number 12; "E_ftp_port" has no digits before its end
    // and does not match, so its number stays -1.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_]*[A-Za-z])(\\d+)(_[01]|R)?$"));
    const auto m = re.match(key);
    if (!m.hasMatch()) return {};
    return {m.captured(1) + u'#' + m.captured(3), m.captured(2).toInt()};
}

QWidget *makeControl(const SettingEntry &entry, QWidget *page) {
    QWidget *w = nullptr;
    switch (entry.kind) {
    case SettingKind::Flag:
        // A flag is ticked only when its initial text is exactly "True".
        if (entry.key.startsWith(QLatin1String("RB"))) {
            auto *r = new QRadioButton(page);
            r->setChecked(entry.initial == QLatin1String("True"));
            w = r;
        } else {
            auto *c = new QCheckBox(page);
            c->setChecked(entry.initial == QLatin1String("True"));
            w = c;
        }
        break;
    case SettingKind::Text:
    case SettingKind::Number: {
        auto *e = new QLineEdit(entry.initial, page);
        if (isMasked(entry.key)) e->setEchoMode(QLineEdit::Password);
        w = e;
        break;
    }
    case SettingKind::Index: {
        auto *b = new QComboBox(page);
        // `CB_Gcam` boxes list "1" to "8", then "x" at index 8; `CBox_SenCam` boxes list 0 to 15.
        // Every other index key gets no items here, so setting its index selects nothing.
        if (entry.key.startsWith(QLatin1String("CB_Gcam"))) {
            for (int g = 1; g <= 8; ++g) b->addItem(QString::number(g));
            b->addItem(QStringLiteral("x"));
        } else if (entry.key.startsWith(QLatin1String("CBox_SenCam"))) {
            for (int n = 0; n < 16; ++n) b->addItem(QString::number(n));
        }
        b->setCurrentIndex(entry.initial.toInt());
        w = b;
        break;
    }
    }
    // The control is named after its key, which is how the walk, find<T>(key) and fillPages locate
    // it.
    w->setObjectName(entry.key);
    return w;
}

// The caption of a field: "L_" and the key without its class prefix ("E_ftp_port" gives
// "L_ftp_port").
QLabel *captionFor(const QString &key, QWidget *page) {
    auto *l = new QLabel(page);
    // A key without '_' gives indexOf -1, so mid(0) keeps the whole key after "L_".
    l->setObjectName(QStringLiteral("L_") + key.mid(key.indexOf(u'_') + 1));
    return l;
}

void layOut(QWidget *page, const QVector<const SettingEntry *> &keys) {
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);

    // Members are counted per family, and the families are kept in the order they are first seen,
    // which becomes the table's column order.
    QHash<QString, int> familySize;
    QStringList families;
    for (const SettingEntry *s : keys) {
        const FamilyMember f = familyOf(s->key);
        if (f.number < 0) continue;
        if (!familySize.contains(f.family)) families << f.family;
        ++familySize[f.family];
    }
    QStringList tableFamilies;
    // Families smaller than eight are not tabled, so their members flow with the single keys.
    for (const QString &f : families)
        if (familySize[f] >= 8) tableFamilies << f;

    // Singles first, in table order, then the families' table below them.
    const int pairs = pairsPerRow(page->objectName());
    int row = 0, pair = 0;
    // The helper returns the pair's first column, then advances. With two pairs, the first call
    // gives column 0 and leaves pair at 1; the second gives column 2, wraps pair to 0 and
    // increments row, which is why the caller uses row - 1 when pair is 0.
    auto nextCell = [&] {
        const int col = pair * 2;
        if (++pair == pairs) {
            pair = 0;
            ++row;
        }
        return col;
    };
    // The controls are made in table order (the walk's order), then placed.
    QVector<QWidget *> controls;
    // Every control is made before any is placed, including tabled and hidden ones, so each key
    // has a child widget in table order.
    for (const SettingEntry *s : keys) controls << makeControl(*s, page);
    for (int i = 0; i < keys.size(); ++i) {
        const SettingEntry *s = keys[i];
        QWidget *w = controls[i];
        const FamilyMember f = familyOf(s->key);
        if (f.number >= 0 && tableFamilies.contains(f.family)) continue;
        // The hidden field stays a child of the page, so the walk still fills and collects it.
        if (isHidden(s->key)) {
            w->hide();
            continue;
        }
        const int col = nextCell();
        const int r = pair == 0 ? row - 1 : row;
        // A flag has no caption label and spans both columns of its pair.
        if (s->kind == SettingKind::Flag) {
            grid->addWidget(w, r, col, 1, 2);
        } else {
            grid->addWidget(captionFor(s->key, page), r, col);
            grid->addWidget(w, r, col + 1);
        }
    }
    // Every field column as wide as the others: otherwise one long caption in a column (or
    // a box spanning caption and field) leaves its fields too narrow to show a host name.
    for (int p = 0; p < pairs; ++p) grid->setColumnMinimumWidth(p * 2 + 1, kFieldMinimumWidth);
    if (!tableFamilies.isEmpty()) {
        // A half-filled last row of singles pushes the table down one row.
        const int tableTop = pair ? row + 1 : row;
        // For example, three tabled families give a block width of 5: column 0 for the row number,
        // columns 1 to 3 for the families and column 4 spare.
        const int blockWidth = int(tableFamilies.size()) + 2;  // row number, families, spare
        // The block count comes from the first tabled family: 16 members give (16 + 7) / 8 = 2
        // blocks, and 8 members give 1.
        const int blocks = (familySize[tableFamilies[0]] + 7) / 8;
        for (int block = 0; block < blocks; ++block)
            for (int c = 0; c < tableFamilies.size(); ++c) {
                auto *head = new QLabel(page);
                // Heading names drop the '#' and add the block number from the second block on:
                // family "CB_sen#_1" in block 1 gives "LH_CB_sen_11".
                head->setObjectName(QStringLiteral("LH_") + QString(tableFamilies[c]).remove(u'#') +
                                    (block ? QString::number(block) : QString()));
                grid->addWidget(head, tableTop, block * blockWidth + 1 + c);
            }
        for (int i = 0; i < keys.size(); ++i) {
            const FamilyMember f = familyOf(keys[i]->key);
            const int column = f.number >= 0 ? int(tableFamilies.indexOf(f.family)) : -1;
            if (column < 0) continue;
            const int block = f.number / 8;
            // For member 11 with a block width of 5: block 1, row tableTop + 4, the first family's
            // column 5 + 1 + 0 = 6, and spare column (1 + 1) * 5 - 1 = 9.
            const int r = tableTop + 1 + f.number % 8;
            // Only the first family's member adds the row number, so each row gets one.
            if (column == 0) {
                auto *number = new QLabel(QString::number(f.number), page);
                number->setProperty("tag", kKeepCaptionTag);  // a row number, not a caption
                grid->addWidget(number, r, block * blockWidth);
            }
            grid->addWidget(controls[i], r, block * blockWidth + 1 + column);
            controls[i]->setProperty("tableRow", r);
            // These properties are set only here, so spareCellOf recognises table cells by them.
            controls[i]->setProperty("spareColumn", (block + 1) * blockWidth - 1);
        }
    }
    // A stretching row after the last one keeps the rows packed at the top of the page.
    grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace

TabSheet *SystemPages::innerPage(const QString &name) const {
    // A linear search by object name; it returns null when no inner page has that name.
    for (TabSheet *t : inner)
        if (t->objectName() == name) return t;
    return nullptr;
}

// qobject_cast gives null when the page's layout is not a grid.
QGridLayout *pageGrid(QWidget *innerPage) { return qobject_cast<QGridLayout *>(innerPage->layout()); }

bool spareCellOf(QWidget *member, int *row, int *column) {
    if (!member->property("tableRow").isValid()) return false;
    *row = member->property("tableRow").toInt();
    *column = member->property("spareColumn").toInt();
    return true;
}

SystemPages buildSystemPages(QTabWidget *pageTabs) {
    SystemPages p;
    // The sheet has no parent until it is added to `pageTabs` at the end.
    p.settingsSheet = new TabSheet(QStringLiteral("Tab_sys"));
    p.settingsTabs = new QTabWidget(p.settingsSheet);
    p.settingsTabs->setObjectName(QStringLiteral("PGC_sys"));
    p.settingsTabs->tabBar()->hide();

    const auto &table = settingsTable();
    for (int i = 0; i < 6; ++i) {
        const PageDesign &d = kPages[i];
        auto *outer = new TabSheet(QLatin1String(d.outer));
        outer->setProperty("helpTopic", QLatin1String(d.topic));
        auto *tabs = new QTabWidget(outer);
        tabs->setObjectName(QStringLiteral("PGC%1").arg(i));
        auto *outerLayout = new QVBoxLayout(outer);
        outerLayout->setContentsMargins(0, 0, 0, 0);
        outerLayout->addWidget(tabs);

        QVector<const SettingEntry *> first, second;
        for (const SettingEntry &s : table)
            if (s.page == d.page) (d.page == SettingsPage::Alarm && onSensorAlarmPage(s.key) ? second : first) << &s;
        // An Alarm page with no sensor keys still gets a single inner page.
        for (int sub = 0; sub < (second.isEmpty() ? 1 : 2); ++sub) {
            auto *inner = new TabSheet(QStringLiteral("Tab%1_%2").arg(i).arg(sub));
            layOut(inner, sub == 0 ? first : second);
            tabs->addTab(inner, inner->objectName());
            // `inner` is filled in page order, then sub-page order, which gives the order the
            // header lists.
            p.inner << inner;
        }
        p.settingsTabs->addTab(outer, QLatin1String(d.outer));
    }

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name) {
        auto *b = new QToolButton(p.settingsSheet);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
        return b;
    };
    for (int i = 0; i < 6; ++i) {
        p.pageButtons[i] = button(kPages[i].button);
        // The tag is the outer page index that showSettingsPage selects.
        p.pageButtons[i]->setProperty("tag", i);
        p.pageButtons[i]->setCheckable(true);
        // Only these checkable buttons take part in the exclusivity; Save, Cancel and Help are not
        // checkable.
        p.pageButtons[i]->setAutoExclusive(true);
    }
    // The checked button matches the outer control's first page, which is current at start.
    p.pageButtons[0]->setChecked(true);
    buttons->addStretch();
    p.saveButton = button("SB_save");
    p.cancelButton = button("SB_cancel");
    p.settingsHelpButton = button("SB_sys_help");
    auto *layout = new QVBoxLayout(p.settingsSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(p.settingsTabs);
    layout->addLayout(buttons);
    pageTabs->addTab(p.settingsSheet, QStringLiteral("Tab_sys"));
    return p;
}

}  // namespace vc
