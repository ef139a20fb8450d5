#pragma once
// The mail settings' rules on the Remote page, apart from the widgets.
#include <QString>

namespace vc {

// The POP3 account POP before SMTP needs: server, user name, password, in this order, each
// as the field shows it and as the settings keep it.
struct PopAccountFields {
    QString server, storedServer;
    QString user, storedUser;
    QString password, storedPassword;
};

// `popBeforeSmtpToggled`: true when a field is missing (both its text and its stored value
// empty); the box is then cleared again and "msg_pop_config" shown.
bool popAccountIncomplete(const PopAccountFields &f);

}  // namespace vc
