#pragma once
// The event browser's window: the filter bar; the event list and the day view as tabs; the
// selected still and the clip player beside them; open-folder and export actions.
#include <QMainWindow>

#include "core/program_folders.h"
#include "viewer/event_row.h"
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

    // Shows the event: a still's picture and the recording of its alarm; a recording in the player.
    void presentEvent(const EventRow &row);
    // Exports the selected rows to `folder` on the thread pool; the status line tells the outcome.
    void exportSelection(const QString &folder);
    EventRows selectedRows() const;
    // The folder of the current row's file, as handed to the desktop.
    QString containingFolder() const;

signals:
    void exported(int files, int rows, const QString &csv);

private:
    void selectionChanged();
    void recordingFound(quint64 request, const EventRow &recording);
    void openContainingFolder();
    void chooseExportFolder();
    void setStatus(const QString &text);

    const ViewerTexts &texts_;
    std::unique_ptr<EventStore> store_;
    std::unique_ptr<ThumbnailCache> thumbnails_;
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
    quint64 recordingRequest_ = 0;
    quint64 nextRequest_ = 1;
    QString stillShown_;
};

}  // namespace vc
