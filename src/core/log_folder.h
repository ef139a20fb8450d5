#pragma once
// The log folder: where recordings (video/) and stills (frame/) go and where every camera
// keeps its holding file. The storage manager chooses it at start and moves it when a
// volume fills up; everyone else reads it and may follow a change by its signal.
#include <QObject>
#include <QString>

namespace vc {

class LogFolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends with "/"; empty until the storage manager has chosen one.
    QString path() const { return path_; }
    void set(const QString &folder);

signals:
    void changed(const QString &folder);

private:
    QString path_;
};

}  // namespace vc
