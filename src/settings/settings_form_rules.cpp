/*
 * Holds the settings pages' widget-free rules as plain functions over strings and key codes. These
 * are a table of numeric field guards looked up by field name, the translation from Qt keys to the
 * key codes the guards check, and the save and login checks against stored values.
 */
#include "settings/settings_form_rules.h"

#include <Qt>

#include "settings/system_settings.h"
#include "settings/value_list.h"

namespace vc {
namespace {

// Field names are matched exactly, case included. Only fields whose zeroRule is true also reject a
// text that parses to 0.
constexpr NumericGuard kGuards[] = {
    {"E_ftp_port", "21", false},
    {"E_smtp_port", "25", false},
    {"E_pop_port", "110", false},
    {"E_remote_tcp_port", "99999", false},
    {"E_net_port", "8080", false},
    {"E_ftp_interval", "5", false},
    {"E_motion_rec_length", "15", true},
    {"E_ftp_size", "5000", true},
    {"E_email_size", "1000", true},
    {"E_mail_rate", "6", true},
    {"E_split_size", "2", true},
};

}  // namespace

const NumericGuard *numericGuardFor(const QString &fieldName) {
    for (const NumericGuard &g : kGuards)
        if (fieldName == QLatin1String(g.key)) return &g;
    return nullptr;
}

int keyCodeOf(int qtKey, bool keypad) {
    // Qt gives keypad and main-keyboard digits the same key value, so the caller's flag picks the
    // range: keypad 7 gives 103, main 7 gives 55.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Left: return 37;
    case Qt::Key_Right: return 39;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

bool numericKeyAccepted(int keyCode) {
    if (keyCode >= 48 && keyCode <= 57) return true;
    switch (keyCode) {
    case 8: case 9: case 13: case 16: case 37: case 39: case 46: return true;
    default: return false;
    }
}

QString numericTextAfterKey(const NumericGuard &guard, int keyCode, const QString &text, bool *beep) {
    const QString fallback = QLatin1String(guard.fallback);
    // A keypad digit (96 to 105) is rejected here too, so it also restores the fallback.
    if (!numericKeyAccepted(keyCode)) {
        if (beep) *beep = true;
        return fallback;
    }
    if (beep) *beep = false;
    if (guard.zeroRule) {
        bool ok = false;
        // The text is trimmed first, so " 00 " reads as 0 and is replaced by the fallback.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (ok && v == 0) {
            if (beep) *beep = true;
            return fallback;
        }
    }
    return text;
}

QString ftpIntervalOnExit(const QString &text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // A text that does not parse stays as it is; "-3" and "9" both become "10".
    return ok && v < 10 ? QStringLiteral("10") : text;
}

QString withTrailingSeparator(const QString &folder) {
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    return folder + u'/';
}

QString saveRefusal(const SaveInputs &in) {
    // A password mismatch is reported before a missing authorisation code.
    if (in.pass1 != in.pass2) return QStringLiteral("msg_pass_not_tally");
    if ((in.popEnable || in.remoteTcp) && in.authCode.trimmed().isEmpty()) return QStringLiteral("msg_set_password");
    return QString();
}

bool loginAccepted(const SystemSettings &settings, const QString &user, const QString &password) {
    return password == settings.value(QStringLiteral("E_pass1")) && user == settings.value(QStringLiteral("E_username"));
}

void collectSystemSettings(ValueList &values, const QList<std::pair<QString, QString>> &pageValues,
                           const QList<MarkerPlace> &markers) {
    values.clear();
    for (const auto &[name, value] : pageValues) values.setValue(name, value);
    for (const MarkerPlace &m : markers) {
        values.setValue(m.name + QStringLiteral(".left"), QString::number(m.pos.x()));
        values.setValue(m.name + QStringLiteral(".top"), QString::number(m.pos.y()));
    }
}

}  // namespace vc
