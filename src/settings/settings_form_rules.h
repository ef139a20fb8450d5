#pragma once
// The rules of the settings pages that need no widget: the numeric input guards, the
// folder fields' trailing separator, the checks before a save, the login, and the rebuild
// of the settings list from the pages' values. The pages are a thin view over these.
#include <QList>
#include <QPoint>
#include <QString>
#include <utility>

namespace vc {

class SystemSettings;
class ValueList;

// A numeric field's guard: any key but a digit of the main keyboard or an editing key
// replaces the whole text with `fallback`; with `zeroRule` a text reading 0 does too.
struct NumericGuard {
    const char *key;
    const char *fallback;
    bool zeroRule;
};

// The guard of a field, or null for fields without one.
const NumericGuard *numericGuardFor(const QString &fieldName);
// The guards speak of keyboard key codes: main-keyboard digits 48 to 57, keypad digits 96
// to 105, Backspace 8, Tab 9, Enter 13, Shift 16, Left 37, Right 39, Delete 46; keys the
// guards do not name give 0.
int keyCodeOf(int qtKey, bool keypad);
// Whether a released key leaves the text alone: main-keyboard digits (not the keypad's),
// Backspace, Tab, Enter, Shift, Left, Right and Delete.
bool numericKeyAccepted(int keyCode);
// The field's text after a key release; `beep` tells whether the fallback was forced. A
// field emptied by the operator is left empty: it is not a number yet.
QString numericTextAfterKey(const NumericGuard &guard, int keyCode, const QString &text, bool *beep);
// `E_ftp_intervalExit`: a number below 10 becomes "10"; other texts stay.
QString ftpIntervalOnExit(const QString &text);

// A folder field as saved: ends with a separator. "/" is appended unless the text already
// ends with "/" or "\" (both are accepted as typed); an empty field becomes "/".
QString withTrailingSeparator(const QString &folder);

// The values a save checks before it stores anything.
struct SaveInputs {
    QString pass1, pass2;
    bool popEnable = false;
    bool remoteTcp = false;
    QString authCode;
};
// The message key that refuses the save ("msg_pass_not_tally", "msg_set_password"), or
// empty when the save may go on.
QString saveRefusal(const SaveInputs &in);

// The configuration centre's login: both texts equal the stored user name and password
// exactly (letter case counts); empty stored values are matched by empty fields.
bool loginAccepted(const SystemSettings &settings, const QString &user, const QString &password);

// `collectSystemSettings`: empties the list, writes the pages' controls in walk order,
// then ".left" and ".top" of every map marker.
struct MarkerPlace {
    QString name;
    QPoint pos;
};
void collectSystemSettings(ValueList &values, const QList<std::pair<QString, QString>> &pageValues,
                           const QList<MarkerPlace> &markers);

}  // namespace vc
