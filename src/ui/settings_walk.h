#pragma once
// The walk over the system settings pages that filling and collecting share: the pages of
// `settingsTabs` in order, on each its direct children, and for a child that is a page control
// the direct children of each of its pages. Controls are told apart by their exact class:
// edit field, check box, radio button and choice box carry a key; every other class (and
// every subclass, such as the serial port selector) is no key.
#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QTabWidget;
class QWidget;

namespace vc {

class SystemSettings;

// Calls `visit` for every keyed control in walk order.
void walkKeyedControls(QTabWidget *settingsTabs, const std::function<void(QWidget *)> &visit);

// The keyed controls' names and values as text, in walk order.
QList<std::pair<QString, QString>> pageValues(QTabWidget *settingsTabs);

// Shows the stored values in the controls: an edit field takes the value (an absent key
// empties it); a check box or radio button takes "True" or "False" and keeps its state
// otherwise; a choice box selects the stored index, and an empty `CB_Gcam<n>` shows "x".
// Uses the widgets' setters only: no click handler runs.
void fillPages(QTabWidget *settingsTabs, const SystemSettings &settings);

}  // namespace vc
