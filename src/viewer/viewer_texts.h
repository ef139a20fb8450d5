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

    // The cameras' names as the station shows them: each profile's TITLE
    // (`profileFolder`/cam<n>.prf), else the slot's name ("Camera 3"). Read once at start.
    void loadCameraNames(const QString &profileFolder);
    // The name of camera `n`; the slot's name for a camera without a title.
    QString cameraName(int n) const;

private:
    InterfaceTexts texts_;
    InterfaceTexts shipped_;
    QStringList cameraTitles_;
};

}  // namespace vc
