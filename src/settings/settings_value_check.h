#pragma once
// A setting's value given as text from outside the window (the command line, the web
// console) checked against the settings table as the window's pages check theirs: the key
// exists, a switch is on or off, a number is whole and within its range, a text is one line.
#include <QString>

namespace vc {

// Why `value` cannot be stored under the table's `key`, else empty; `normalised` gets the
// text to store ("True"/"False" for a switch, the number without blanks).
QString settingValueProblem(const QString &key, const QString &value, QString *normalised);

}  // namespace vc
