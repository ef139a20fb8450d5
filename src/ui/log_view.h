#pragma once
// The log view `logView_`: read-only, one coloured line per log line, newest at the end,
// at most 1000 lines.
#include <QTextEdit>

namespace vc {

struct LogLine;

class LogView : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 1000;
    explicit LogView(QWidget *parent = nullptr);
    void appendLine(const LogLine &line);
    int lineCount() const;
};

}  // namespace vc
