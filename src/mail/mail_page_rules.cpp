/*
 * A field is missing only when its text and its stored value are both empty; any missing field
 * makes the account incomplete.
 */
#include "mail/mail_page_rules.h"

namespace vc {

bool popAccountIncomplete(const PopAccountFields &f) {
    auto missing = [](const QString &field, const QString &stored) { return field.isEmpty() && stored.isEmpty(); };
    return missing(f.server, f.storedServer) || missing(f.user, f.storedUser) || missing(f.password, f.storedPassword);
}

}  // namespace vc
