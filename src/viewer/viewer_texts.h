#pragma once
// The browser's texts, from the station's language file by key (Lang/default.lan of the
// program folder), and for a key that file lacks (a Lang/ copied by an older version) the
// English one shipped inside the program: the browser says the same whether the station
// started it on its program folder or it was started on its own.
#include <QString>

#include "settings/interface_texts.h"

namespace vc {

class ViewerTexts {
public:
    // Loads `langFolder`/default.lan and the shipped English file.
    void load(const QString &langFolder);
    // The text of `key`; the key itself when no file has it, so a missing text is visible
    // rather than blank.
    QString operator()(const char *key) const;

private:
    InterfaceTexts texts_;
    InterfaceTexts shipped_;
};

}  // namespace vc
