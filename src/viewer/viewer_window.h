#pragma once
// The event browser's window: the filter bar; the event list and the day view as tabs; the
// selected still and the clip player beside them; open-folder and export actions.
#include <QMainWindow>

#include "core/program_folders.h"
#include "viewer/event_export.h"
#include "eventlog/event_row.h"
#include "viewer/viewer_texts.h"

class QLabel;
class QTableView;
class QTabWidget;
class QToolButton;

namespace vc {

class ClipPlayer;
class DayView;
class EventListModel;
class EventStore;
class ExportDialog;
class ExportRunner;
class FilterBar;
class PictureView;
class ThumbnailCache;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    ViewerWindow(const ProgramFolders &folders, const ViewerTexts &texts, QWidget *parent = nullptr);
    ~ViewerWindow() override;

    EventListModel &model() { return *model_; }
    QTableView &table() { return *table_; }
    FilterBar &filterBar() { return *filters_; }
    DayView &dayView() { return *day_; }
    ClipPlayer &player() { return *player_; }
    PictureView &still() { return *still_; }
    QTabWidget &tabs() { return *tabs_; }

    // Shows the event: a still's picture and the recording of its alarm; a recording in the
    // player; for any other row neither, so nothing shown belongs to another row.
    void presentEvent(const EventRow &row);
    // Exports the selected rows to `folder` in the export thread; a dialog shows the progress
    // and the outcome, which the status line repeats.
    ExportDialog *exportSelection(const QString &folder);
    EventRows selectedRows() const;
    // The folder of the current row's file, as handed to the desktop.
    QString containingFolder() const;
    // The still whose picture the panel shows; empty when it shows none.
    const QString &stillShown() const { return stillShown_; }
    // True while a still's picture is being read for the panel.
    bool readingStill() const { return readingStill_; }

signals:
    void exported(const vc::ExportResult &result, const QString &outcome);

private:
    void selectionChanged();
    // Nothing selected: the panels say so.
    void presentNothing();
    void showStill(const EventRow &still);
    void recordingFound(quint64 request, const EventRow &recording);
    void openContainingFolder();
    void chooseExportFolder();
    void setStatus(const QString &text);

    const ViewerTexts &texts_;
    std::unique_ptr<EventStore> store_;
    std::unique_ptr<ThumbnailCache> thumbnails_;
    std::unique_ptr<ExportRunner> exports_;
    EventListModel *model_;
    FilterBar *filters_;
    QTableView *table_;
    DayView *day_;
    QTabWidget *tabs_;
    PictureView *still_;
    ClipPlayer *player_;
    QToolButton *openFolder_;
    QToolButton *export_;
    QLabel *status_;
    EventRow current_;
    quint64 recordingRequest_ = 0;  // the recording looked for the still shown
    quint64 stillRequest_ = 0;      // the still's picture being read; an older one is dropped
    quint64 nextRequest_ = 1;
    QString stillShown_;
    bool readingStill_ = false;
};

}  // namespace vc
