/*
 * Goes through the outer pages of the settings page control. On each it visits the direct
 * children, and for a child page control, the direct children of each of its pages. It hands every
 * control whose exact class is edit field, check box, radio button or choice box to a visitor.
 * pageValues turns each visited control into name and text, and fillPages writes stored values
 * back, both in this one walk order.
 */
#include "ui/settings_walk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "settings/settings_table.h"
#include "settings/system_settings.h"

namespace vc {
namespace {

template <class T>
T *exactly(QObject *o) {
    // Comparing meta-objects rather than using qobject_cast rejects subclasses, so a widget
    // derived from QComboBox is never treated as keyed.
    return o->metaObject() == &T::staticMetaObject ? static_cast<T *>(o) : nullptr;
}

bool isKeyed(QObject *o) {
    return exactly<QLineEdit>(o) || exactly<QCheckBox>(o) || exactly<QRadioButton>(o) || exactly<QComboBox>(o);
}

void visitChildren(QWidget *page, const std::function<void(QWidget *)> &visit) {
    for (QObject *child : page->children()) {
        if (!child->isWidgetType()) continue;
        // The walk goes only one page control deep: a page control nested inside an inner page is
        // not searched.
        if (auto *tabs = exactly<QTabWidget>(child)) {
            for (int j = 0; j < tabs->count(); ++j)
                for (QObject *c : tabs->widget(j)->children())
                    if (c->isWidgetType() && isKeyed(c)) visit(static_cast<QWidget *>(c));
        } else if (isKeyed(child)) {
            visit(static_cast<QWidget *>(child));
        }
    }
}

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

void walkKeyedControls(QTabWidget *settingsTabs, const std::function<void(QWidget *)> &visit) {
    for (int i = 0; i < settingsTabs->count(); ++i) visitChildren(settingsTabs->widget(i), visit);
}

QList<std::pair<QString, QString>> pageValues(QTabWidget *settingsTabs) {
    QList<std::pair<QString, QString>> out;
    walkKeyedControls(settingsTabs, [&out](QWidget *w) {
        QString v;
        if (auto *e = exactly<QLineEdit>(w))
            v = e->text();
        else if (auto *c = exactly<QCheckBox>(w))
            v = boolText(c->isChecked());
        else if (auto *r = exactly<QRadioButton>(w))
            v = boolText(r->isChecked());
        else if (auto *b = exactly<QComboBox>(w))
            v = QString::number(b->currentIndex());
        out.append({w->objectName(), v});
    });
    return out;
}

void fillPages(QTabWidget *settingsTabs, const SystemSettings &settings) {
    walkKeyedControls(settingsTabs, [&settings](QWidget *w) {
        QString v = settings.value(w->objectName());
        // A key the loader fills shows its initial value even before any file was loaded (a
        // fresh install): the record length reads 15, not an empty box.
        if (v.isEmpty())
            if (const SettingEntry *entry = findSetting(w->objectName()); entry && entry->filledAtLoad) v = entry->initial;
        if (auto *e = exactly<QLineEdit>(w)) {
            e->setText(v);
        } else if (auto *c = exactly<QCheckBox>(w)) {
            // Any text other than "True" or "False", including an empty value, leaves the box as
            // it was.
            if (v == QLatin1String("True") || v == QLatin1String("False")) c->setChecked(v == QLatin1String("True"));
        } else if (auto *r = exactly<QRadioButton>(w)) {
            if (v == QLatin1String("True") || v == QLatin1String("False")) r->setChecked(v == QLatin1String("True"));
        } else if (auto *b = exactly<QComboBox>(w)) {
            if (w->objectName().startsWith(QLatin1String("CB_Gcam")) && v.isEmpty()) {
                // Index 8 is the "x" entry that makeControl appends after "1" to "8".
                b->setCurrentIndex(8);
                return;
            }
            bool ok = false;
            const int index = v.toInt(&ok);
            // An index past the list selects nothing (-1); text that is not a number leaves the
            // selection unchanged.
            if (ok) b->setCurrentIndex(index < b->count() ? index : -1);
        }
    });
}

}  // namespace vc
