#include "ui/caption_pass.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "settings/value_list.h"
#include "ui/panel.h"

namespace vc {
namespace {

template <class T>
bool isExactly(const QObject *o) {
    return o->metaObject() == &T::staticMetaObject;
}

void setTabText(TabSheet *page, const QString &text) {
    // A page placed in a QTabWidget sits in its internal stack; find the owning control.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            const int i = tabs->indexOf(page);
            if (i >= 0) tabs->setTabText(i, text);
            return;
        }
    }
}

}  // namespace

void applyCaptions(QWidget *root, const ValueList &lang) {
    const auto objects = root->findChildren<QWidget *>();
    for (QWidget *w : objects) {
        const QString name = w->objectName();
        // Qt's own inner widgets (tab-bar scrollers and the like) are not the station's controls.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<QTabBar *>(w->parentWidget()))
            continue;
        const QString caption = lang.value(name);
        const QString hint = lang.value(name + QStringLiteral("_H"));
        if (isExactly<QLabel>(w)) {
            if (w->property("tag").toInt() == kKeepCaptionTag) continue;
            static_cast<QLabel *>(w)->setText(caption);
            w->setToolTip(hint);
        } else if (isExactly<QToolButton>(w)) {
            static_cast<QToolButton *>(w)->setText(caption);
            w->setToolTip(hint);
        } else if (isExactly<Panel>(w)) {
            static_cast<Panel *>(w)->setCaption(caption);
            w->setToolTip(hint);
        } else if (isExactly<QCheckBox>(w)) {
            static_cast<QCheckBox *>(w)->setText(caption);
        } else if (isExactly<QRadioButton>(w)) {
            static_cast<QRadioButton *>(w)->setText(caption);
        } else if (isExactly<TabSheet>(w)) {
            setTabText(static_cast<TabSheet *>(w), caption);
        }
    }
    // The pages get their captions while hidden: their layouts measured the empty buttons
    // and must measure again, or a long caption ("Systemeinstellungen") is cut off.
    for (QLayout *layout : root->findChildren<QLayout *>()) layout->invalidate();
}

}  // namespace vc
