#pragma once
// The browser's texts, from the station's language file by key (Lang/default.lan of the
// program folder, else the English one shipped inside the program).
#include <QString>

#include "settings/interface_texts.h"

namespace vc {

class ViewerTexts {
public:
    // Loads `langFolder`/default.lan; falls back to the shipped English file.
    void load(const QString &langFolder);
    // The text of `key`; the key itself when a language file lacks it, so a missing text is
    // visible rather than blank.
    QString operator()(const char *key) const;

private:
    InterfaceTexts texts_;
};

}  // namespace vc
