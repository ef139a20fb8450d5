/*
 * Shows one export job from start to end. start() gets a job number from the runner, and
 * progressed() and finished() ignore the runner's signals for any other job. finished() turns the
 * ExportResult into text with exportOutcome(), puts its first line in the headline and the whole
 * text in the details box. The export is stopped through done() on Cancel or close, or in the
 * destructor, but only while job_ is nonzero; runner_ is a QPointer, so a runner that is already
 * gone is never called.
 */
#include "viewer/export_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "viewer/export_runner.h"

namespace vc {
namespace {

// The three known problems get a translated reason; Other falls through to the detail text the
// copy reported.
QString reasonText(const CopyFailure &failure, const ViewerTexts &texts) {
    switch (failure.problem) {
    case CopyProblem::Missing: return texts("viewer_export_missing");
    case CopyProblem::Permission: return texts("viewer_export_permission");
    case CopyProblem::DiskFull: return texts("viewer_export_disk_full");
    case CopyProblem::Other: break;
    }
    return failure.detail;
}

}  // namespace

// Builds the first line from the result. For example, 3 files with 2 copied and 1 failing on
// Permission gives four lines: the copied summary, the list line, the not-copied heading, then
// "file: " and the permission text. A stopped export has no list line at all.
QString exportOutcome(const ExportResult &result, const ViewerTexts &texts) {
    QStringList lines;
    if (result.stopped) {
        lines << texts("viewer_export_stopped").arg(result.filesCopied).arg(result.filesToCopy).arg(result.folder);
    } else {
        lines << texts("viewer_export_copied").arg(result.filesCopied).arg(result.filesToCopy).arg(result.folder);
        if (!result.csvFile.isEmpty()) lines << texts("viewer_export_list").arg(result.csvRows).arg(result.csvFile);
        else lines << texts("viewer_export_no_list") + result.csvProblem;
    }
    if (!result.failures.isEmpty()) lines << texts("viewer_export_not_copied");
    for (const CopyFailure &failure : result.failures)
        lines << failure.file + QStringLiteral(": ") + reasonText(failure, texts);
    return lines.join(u'\n');
}

ExportDialog::ExportDialog(ExportRunner &runner, const ViewerTexts &texts, QWidget *parent)
    : QDialog(parent), runner_(&runner), texts_(texts), headline_(new QLabel(this)), bar_(new QProgressBar(this)),
      details_(new QPlainTextEdit(this)), buttons_(new QDialogButtonBox(QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(texts_("viewer_export_title"));
    setAttribute(Qt::WA_DeleteOnClose);
    headline_->setWordWrap(true);
    details_->setReadOnly(true);
    details_->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headline_);
    layout->addWidget(bar_);
    layout->addWidget(details_, 1);
    layout->addWidget(buttons_);
    resize(560, 200);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&runner, &ExportRunner::progressed, this, &ExportDialog::progressed);
    connect(&runner, &ExportRunner::finished, this, &ExportDialog::finished);
}

ExportDialog::~ExportDialog() {
    if (job_ != 0 && runner_) runner_->stop(job_);
}

void ExportDialog::start(const EventRows &rows, const QString &folder, const QStringList &kindNames) {
    folder_ = folder;
    headline_->setText(texts_("viewer_export_copying").arg(0).arg(QStringLiteral("…")).arg(folder));
    bar_->setRange(0, 0);  // busy until the first file is done
    // With the runner gone, job_ stays 0, so running() is false and neither done() nor the
    // destructor tries to stop anything.
    if (runner_) job_ = runner_->start(rows, folder, kindNames);
}

void ExportDialog::done(int result) {
    // Cancel or closing the window while it runs: the export stops after the current file.
    if (job_ != 0 && runner_) runner_->stop(job_);
    QDialog::done(result);
}

void ExportDialog::progressed(quint64 job, int done, int total) {
    // Progress from another job, or arriving after finished() cleared job_, is dropped.
    if (job != job_) return;
    bar_->setRange(0, total);
    bar_->setValue(done);
    bar_->setFormat(texts_("viewer_export_count").arg(done).arg(total));
    headline_->setText(texts_("viewer_export_copying").arg(done).arg(total).arg(folder_));
}

void ExportDialog::finished(quint64 job, const ExportResult &result) {
    if (job != job_) return;
    // Cleared first, so that closing the window from now on does not stop a job that has already
    // ended.
    job_ = 0;
    outcome_ = exportOutcome(result, texts_);
    headline_->setText(outcome_.section(u'\n', 0, 0));
    details_->setPlainText(outcome_);
    // The details box is only shown when there is more than the headline. A stopped export with no
    // failures has one line, and its box stays hidden.
    details_->setVisible(outcome_.contains(u'\n'));
    // With nothing to copy the range becomes 0..1 at value 1, so the bar shows full rather than
    // the busy state that a 0..0 range gives.
    bar_->setRange(0, std::max(1, result.filesToCopy));
    // Failed files count as handled on the bar. For example, 10 to copy with 7 copied and 2 failed
    // shows 9 of 10, while the text still says 7 of 10.
    bar_->setValue(result.filesToCopy == 0 ? 1 : result.filesCopied + int(result.failures.size()));
    bar_->setFormat(texts_("viewer_export_count").arg(result.filesCopied).arg(result.filesToCopy));
    // Replaces Cancel now that nothing runs.
    buttons_->setStandardButtons(QDialogButtonBox::Close);
    emit exportFinished(result, outcome_);
}

}  // namespace vc
