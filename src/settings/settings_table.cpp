#include "settings/settings_table.h"

#include <QHash>

namespace vc {
namespace {

using K = SettingKind;
using P = SettingsPage;

// The example command line the program boxes start with: it shows the form and runs nothing.
const QString kExampleProgram = QStringLiteral("/usr/local/bin/alarm.sh parameter 1 parameter 2");
const QString kSensorNames[8] = {QStringLiteral("Fire"),  QStringLiteral("Gas"),    QStringLiteral("Smoke"),
                                 QStringLiteral("Door"),  QStringLiteral("Window"), QStringLiteral("Fire"),
                                 QStringLiteral("Gas"),   QStringLiteral("Smoke")};

QVector<SettingEntry> buildTable() {
    QVector<SettingEntry> t;
    auto add = [&t](const QString &key, K kind, P page, const QString &initial = QString(), bool atLoad = false) {
        t.append(SettingEntry{key, kind, page, initial, atLoad});
    };
    auto flag = [&](const QString &key, P page, bool initial = false) {
        add(key, K::Flag, page, initial ? QStringLiteral("True") : QStringLiteral("False"));
    };

    // General
    flag(QStringLiteral("CB_general_translucent"), P::General);
    flag(QStringLiteral("CB_general_dual"), P::General);
    flag(QStringLiteral("CB_conf_pass"), P::General);
    add(QStringLiteral("E_username"), K::Text, P::General);
    add(QStringLiteral("E_pass1"), K::Text, P::General);
    add(QStringLiteral("E_pass2"), K::Text, P::General);
    flag(QStringLiteral("CB_NoOsb"), P::General);
    add(QStringLiteral("CB_lang"), K::Index, P::General, QStringLiteral("-1"));
    add(QStringLiteral("E_MapLoc"), K::Text, P::General);
    flag(QStringLiteral("CB_daily_report"), P::General);
    flag(QStringLiteral("CB_AutoRun"), P::General);
    // Servers' protocol lines (SMTP, FTP, POP3) on screen too; the event database keeps them always.
    flag(QStringLiteral("CB_show_protocol"), P::General);

    // Storage
    flag(QStringLiteral("RB_storage_auto"), P::Storage, true);
    flag(QStringLiteral("RB_storage_user"), P::Storage);
    add(QStringLiteral("E_storage_user"), K::Text, P::Storage);

    // Remote
    add(QStringLiteral("E_ftp_server"), K::Text, P::Remote);
    add(QStringLiteral("E_ftp_port"), K::Number, P::Remote, QStringLiteral("21"));
    add(QStringLiteral("E_ftp_user"), K::Text, P::Remote);
    add(QStringLiteral("E_ftp_pass"), K::Text, P::Remote);
    add(QStringLiteral("E_ftp_folder"), K::Text, P::Remote);
    flag(QStringLiteral("CB_ftp_passive"), P::Remote);
    flag(QStringLiteral("CB_net_proxy"), P::Remote);
    add(QStringLiteral("E_net_proxy"), K::Text, P::Remote);
    add(QStringLiteral("E_net_port"), K::Number, P::Remote);
    flag(QStringLiteral("CB_ftp_log"), P::Remote);
    add(QStringLiteral("E_ftp_interval"), K::Number, P::Remote, QStringLiteral("5"));
    add(QStringLiteral("E_ftp_size"), K::Number, P::Remote, QStringLiteral("5000"), true);
    add(QStringLiteral("E_email_size"), K::Number, P::Remote, QStringLiteral("5000"), true);
    add(QStringLiteral("E_mail_rate"), K::Number, P::Remote, QStringLiteral("6"), true);
    add(QStringLiteral("E_smtp"), K::Text, P::Remote);
    add(QStringLiteral("E_smtp_port"), K::Number, P::Remote, QStringLiteral("25"));
    flag(QStringLiteral("CB_smtp_auth"), P::Remote);
    add(QStringLiteral("E_smtp_user"), K::Text, P::Remote);
    add(QStringLiteral("E_smtp_pass"), K::Text, P::Remote);
    flag(QStringLiteral("CB_pop4smtp"), P::Remote);
    add(QStringLiteral("E_mail_from"), K::Text, P::Remote);
    add(QStringLiteral("E_mail_to"), K::Text, P::Remote);
    flag(QStringLiteral("CB_mail_log"), P::Remote);
    flag(QStringLiteral("CB_pop_enable"), P::Remote);
    add(QStringLiteral("E_pop"), K::Text, P::Remote);
    add(QStringLiteral("E_pop_port"), K::Number, P::Remote, QStringLiteral("110"));
    add(QStringLiteral("E_pop_user"), K::Text, P::Remote);
    add(QStringLiteral("E_pop_pass"), K::Text, P::Remote);
    flag(QStringLiteral("CB_proc_from"), P::Remote);
    add(QStringLiteral("E_proc_from"), K::Text, P::Remote);
    flag(QStringLiteral("CB_remote_tcp"), P::Remote);
    add(QStringLiteral("E_remote_tcp_port"), K::Number, P::Remote, QStringLiteral("99999"));
    add(QStringLiteral("E_auth_code"), K::Text, P::Remote);
    // A server with a certificate of its own making is accepted only when ticked.
    flag(QStringLiteral("CB_smtp_selfsigned"), P::Remote);
    flag(QStringLiteral("CB_pop_selfsigned"), P::Remote);
    flag(QStringLiteral("CB_ftp_selfsigned"), P::Remote);
    // The address the command port and the live streams listen on; empty: every address.
    add(QStringLiteral("E_remote_bind"), K::Text, P::Remote);
    // Integration: MQTT broker (empty client id and prefix: from the host name), Home
    // Assistant discovery, webhooks signed with a shared secret.
    flag(QStringLiteral("CB_mqtt"), P::Remote);
    add(QStringLiteral("E_mqtt_host"), K::Text, P::Remote);
    add(QStringLiteral("E_mqtt_port"), K::Number, P::Remote, QStringLiteral("1883"));
    flag(QStringLiteral("CB_mqtt_tls"), P::Remote);
    add(QStringLiteral("E_mqtt_cafile"), K::Text, P::Remote);
    add(QStringLiteral("E_mqtt_user"), K::Text, P::Remote);
    add(QStringLiteral("E_mqtt_pass"), K::Text, P::Remote);
    add(QStringLiteral("E_mqtt_client"), K::Text, P::Remote);
    add(QStringLiteral("E_mqtt_prefix"), K::Text, P::Remote);
    add(QStringLiteral("E_mqtt_keepalive"), K::Number, P::Remote, QStringLiteral("60"));
    flag(QStringLiteral("CB_mqtt_discovery"), P::Remote, true);
    add(QStringLiteral("E_mqtt_discovery_prefix"), K::Text, P::Remote, QStringLiteral("homeassistant"));
    add(QStringLiteral("E_webhook_urls"), K::Text, P::Remote);
    add(QStringLiteral("E_webhook_pass"), K::Text, P::Remote);
    add(QStringLiteral("E_webhook_timeout"), K::Number, P::Remote, QStringLiteral("10"));

    // Alarm: motion
    flag(QStringLiteral("CB_motion_capture"), P::Alarm);
    flag(QStringLiteral("CB_motion_rec"), P::Alarm);
    // Filled at load: the length an alarm records is never an empty box.
    add(QStringLiteral("E_motion_rec_length"), K::Number, P::Alarm, QStringLiteral("15"), true);
    flag(QStringLiteral("RBm_any"), P::Alarm, true);
    flag(QStringLiteral("RBm_group"), P::Alarm);
    for (int n = 0; n < 16; ++n) add(QStringLiteral("CB_Gcam%1").arg(n), K::Index, P::Alarm, QStringLiteral("8"));
    flag(QStringLiteral("CB_motion_mail"), P::Alarm);
    flag(QStringLiteral("CB_motion_ftp"), P::Alarm);
    flag(QStringLiteral("CB_motion_snd"), P::Alarm);
    flag(QStringLiteral("CB_motion_sms"), P::Alarm);
    add(QStringLiteral("E_mobile_no"), K::Text, P::Alarm);
    add(QStringLiteral("E_motion_comport"), K::Text, P::Alarm, QStringLiteral("/dev/ttyUSB0"));
    flag(QStringLiteral("CB_motion_launch"), P::Alarm);
    add(QStringLiteral("E_motion_launch"), K::Text, P::Alarm, kExampleProgram);
    flag(QStringLiteral("CB_motion_launch_id"), P::Alarm);
    flag(QStringLiteral("CB_motion_launch_file"), P::Alarm);

    // Alarm: sensors
    flag(QStringLiteral("CB_sensor_snd"), P::Alarm);
    flag(QStringLiteral("CB_sensor_sms"), P::Alarm);
    flag(QStringLiteral("CB_sensor_email"), P::Alarm);
    for (int s = 0; s < 8; ++s) {
        flag(QStringLiteral("CB_SenCam%1").arg(s), P::Alarm);
        add(QStringLiteral("CBox_SenCam%1").arg(s), K::Index, P::Alarm, QStringLiteral("-1"), true);
        flag(QStringLiteral("CB_SenMail%1").arg(s), P::Alarm);
        flag(QStringLiteral("CB_SenFTP%1").arg(s), P::Alarm);
        flag(QStringLiteral("CB_SenProg%1").arg(s), P::Alarm);
        add(QStringLiteral("E_SenProg%1").arg(s), K::Text, P::Alarm, kExampleProgram);
        add(QStringLiteral("E_SenProg%1R").arg(s), K::Text, P::Alarm, kExampleProgram);
    }

    // Sensor inputs
    flag(QStringLiteral("CB_input_parallel"), P::Sensor);
    for (int s = 0; s < 8; ++s) {
        flag(QStringLiteral("CB_sen%1").arg(s), P::Sensor);
        add(QStringLiteral("E_sen%1").arg(s), K::Text, P::Sensor, kSensorNames[s]);
        flag(QStringLiteral("CB_sen%1_1").arg(s), P::Sensor);
        flag(QStringLiteral("CB_sen%1_0").arg(s), P::Sensor);
    }
    flag(QStringLiteral("CB_master_control"), P::Sensor);
    // A raw I/O port address the operator names (e.g. 0x378); empty: the parport devices.
    add(QStringLiteral("E_lpt_address"), K::Text, P::Sensor);

    // Recording
    add(QStringLiteral("RB_rec_default"), K::Flag, P::Recording, QStringLiteral("True"), true);
    add(QStringLiteral("RB_rec_advanced"), K::Flag, P::Recording, QStringLiteral("False"), true);
    add(QStringLiteral("E_split_size"), K::Number, P::Recording, QStringLiteral("2"), true);
    flag(QStringLiteral("CB_rec_copy"), P::Recording);
    flag(QStringLiteral("CB_rec_ftp"), P::Recording);
    add(QStringLiteral("E_rec_remote_folder"), K::Text, P::Recording, QStringLiteral("/srv/vigilcore"));

    // Written by the start-up and exit routines, edited by no page.
    add(QStringLiteral("WINDOW_Left"), K::Number, P::None);
    add(QStringLiteral("WINDOW_Top"), K::Number, P::None);
    add(QStringLiteral("WINDOW_Width"), K::Number, P::None);
    add(QStringLiteral("WINDOW_Height"), K::Number, P::None);
    add(QStringLiteral("SYS_last_view"), K::Number, P::None, QStringLiteral("16"));
    add(QStringLiteral("SYS_last_log"), K::Text, P::None);
    return t;
}

}  // namespace

const QVector<SettingEntry> &settingsTable() {
    static const QVector<SettingEntry> table = buildTable();
    return table;
}

const SettingEntry *findSetting(const QString &key) {
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> h;
        const auto &t = settingsTable();
        for (int i = 0; i < t.size(); ++i) h.insert(t[i].key.toLower(), i);
        return h;
    }();
    const auto it = byKey.constFind(key.toLower());
    return it == byKey.cend() ? nullptr : &settingsTable()[*it];
}

}  // namespace vc
