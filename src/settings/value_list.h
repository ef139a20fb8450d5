#pragma once
// An ordered list of "name=value" lines. Lookups ignore letter case and take the first
// match; a missing name reads as empty text. Writing replaces the first match in place or
// appends. This is the shape of the station's settings, profiles and language files.
#include <QString>
#include <QStringList>

namespace vc {

class ValueList {
public:
    // A fresh list holds one line with empty name and value, as the settings store expects
    // before anything was loaded.
    ValueList() : lines_{QString()} {}

    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    int indexOf(const QString &name) const;

    // Every line followed by CR LF, in list order.
    QString text() const;
    // Replaces the whole list; splits at CR LF, LF or lone CR.
    void setText(const QString &text);
    void clear() { lines_.clear(); }

    const QStringList &lines() const { return lines_; }
    int count() const { return int(lines_.size()); }

    static QString nameOf(const QString &line);
    static QString valueOf(const QString &line);

private:
    QStringList lines_;
};

// Splits text at CR LF, LF or lone CR; a final line break does not add an empty line.
QStringList splitLines(const QString &text);

}  // namespace vc
