/*
 * Shows the log as a read-only text edit with one block per log line, coloured by the line's color
 * value. The document is capped at kMaxLines blocks, so once the cap is reached the oldest lines
 * drop off as new ones arrive.
 */
#include "ui/log_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "eventlog/event_log.h"

namespace vc {

LogView::LogView(QWidget *parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("RE_Log"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setMaximumBlockCount(kMaxLines);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(18, 18, 35));
    pal.setColor(QPalette::Text, Qt::white);
    setPalette(pal);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

void LogView::appendLine(const LogLine &line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one empty block, so the first line goes into that block
    // instead of leaving a blank line at the top.
    if (!document()->isEmpty()) cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(line.color));
    cursor.insertText(line.viewText(), format);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// An empty document still counts one block, hence the zero for it.
int LogView::lineCount() const { return document()->isEmpty() ? 0 : document()->blockCount(); }

}  // namespace vc
