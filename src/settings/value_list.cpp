/*
 * Keeps a file's name=value lines as unparsed text and splits a line only when it is looked up or
 * replaced. Blank lines and later duplicates therefore survive a load and save.
 */
#include "settings/value_list.h"

namespace vc {

QStringList splitLines(const QString &text) {
    QStringList out;
    QString current;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.append(current);
            current.clear();
            // CR LF counts as one break, so "a\r\rb" gives "a", "", "b".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        } else {
            current.append(c);
        }
    }
    // An unterminated last line is kept, so "a\n" and "a" both give one line.
    if (!current.isEmpty()) out.append(current);
    return out;
}

QString ValueList::nameOf(const QString &line) {
    // Splits at the first '=': "k=a=b" has name "k" and value "a=b".
    const int eq = int(line.indexOf(u'='));
    return eq < 0 ? line : line.left(eq);
}

QString ValueList::valueOf(const QString &line) {
    const int eq = int(line.indexOf(u'='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int ValueList::indexOf(const QString &name) const {
    for (int i = 0; i < lines_.size(); ++i) {
        // A linear scan where the first match wins, so a later duplicate name is never read or
        // written.
        if (nameOf(lines_[i]).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString ValueList::value(const QString &name) const {
    const int i = indexOf(name);
    return i < 0 ? QString() : valueOf(lines_[i]);
}

void ValueList::setValue(const QString &name, const QString &value) {
    // The name is written as given, so setting "key" over a stored "KEY" changes the stored case.
    const QString line = name + u'=' + value;
    const int i = indexOf(name);
    if (i < 0)
        lines_.append(line);
    else
        lines_[i] = line;
}

QString ValueList::text() const {
    QString out;
    for (const QString &line : lines_) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void ValueList::setText(const QString &text) { lines_ = splitLines(text); }

}  // namespace vc
