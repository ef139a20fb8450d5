#pragma once
// The export's window: a progress bar counting the files copied, then the outcome in words
// (how many files went where, the list file, and each file not copied with its reason). The
// export runs in the ExportRunner; closing the window while it runs stops it after the
// current file. Deletes itself when closed.
#include <QDialog>
#include <QPointer>

#include "viewer/event_export.h"
#include "viewer/viewer_texts.h"

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace vc {

class ExportRunner;

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(ExportRunner &runner, const ViewerTexts &texts, QWidget *parent = nullptr);
    ~ExportDialog() override;

    void start(const EventRows &rows, const QString &folder, const QStringList &kindNames);
    bool running() const { return job_ != 0; }
    // The outcome as shown; empty while the export runs.
    const QString &outcome() const { return outcome_; }
    const QProgressBar &progressBar() const { return *bar_; }

signals:
    void exportFinished(const vc::ExportResult &result, const QString &outcome);

protected:
    void done(int result) override;

private:
    void progressed(quint64 job, int done, int total);
    void finished(quint64 job, const ExportResult &result);

    QPointer<ExportRunner> runner_;  // the window's; it may go first when the window closes
    const ViewerTexts &texts_;
    QLabel *headline_;
    QProgressBar *bar_;
    QPlainTextEdit *details_;
    QDialogButtonBox *buttons_;
    QString folder_;
    QString outcome_;
    quint64 job_ = 0;
};

// The outcome of an export in the browser's words: the first line a summary, then one line
// for each file that was not copied.
QString exportOutcome(const ExportResult &result, const ViewerTexts &texts);

}  // namespace vc
