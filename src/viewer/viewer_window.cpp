/*
 * Builds the event browser window: a filter bar above a splitter that holds the event list and the
 * day view as tabs on one side, and the still picture, the clip player and two action buttons on
 * the other. The filter bar drives the list model. The table's current row, or a pick on the day
 * tab, goes through presentEvent, which first empties every panel with presentNothing and then
 * shows a still or loads a recording. A still's picture is read on a pool thread, and the
 * recording that belongs to a still is asked of the store. Both answers carry a request number,
 * and only an answer matching the latest request is applied. Export hands the selection, in list
 * order, to an ExportDialog run by the window's ExportRunner.
 */
#include "viewer/viewer_window.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

#include "core/scaled_image.h"
#include "platform/pool_job.h"
#include "viewer/clip_player.h"
#include "viewer/day_view.h"
#include "viewer/event_export.h"
#include "viewer/event_list_model.h"
#include "viewer/export_dialog.h"
#include "viewer/export_runner.h"
#include "viewer/event_store.h"
#include "viewer/filter_bar.h"
#include "viewer/picture_view.h"
#include "viewer/thumbnail_cache.h"

namespace vc {

// The model and the day view keep references to *store_ and *thumbnails_. Members are built in the
// header's declaration order, not this list's, so store_ and thumbnails_ must stay declared before
// model_ and day_.
ViewerWindow::ViewerWindow(const ProgramFolders &folders, const ViewerTexts &texts, QWidget *parent)
    : QMainWindow(parent), texts_(texts), store_(std::make_unique<EventStore>(folders.database())),
      thumbnails_(std::make_unique<ThumbnailCache>()), exports_(std::make_unique<ExportRunner>()),
      model_(new EventListModel(*store_, *thumbnails_, texts_, this)), filters_(new FilterBar(texts_, this)),
      table_(new QTableView(this)), day_(new DayView(*store_, texts_, this)), tabs_(new QTabWidget(this)),
      still_(new PictureView(this)), player_(new ClipPlayer(texts_, this)), openFolder_(new QToolButton(this)),
      export_(new QToolButton(this)), status_(new QLabel(this)) {
    setObjectName(QStringLiteral("ViewerWindow"));
    setWindowTitle(texts_("viewer_title") + QStringLiteral(" - ") + folders.program);

    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setIconSize(thumbnails_->size());
    table_->verticalHeader()->hide();
    // Every row the same height: the list stays quick however many rows are loaded.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is 4 pixels taller than the thumbnail icon set just above, so a full-height
    // thumbnail fits with a small margin.
    table_->verticalHeader()->setDefaultSectionSize(thumbnails_->size().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    // These columns get fixed starting widths; the last column stretches over whatever width
    // remains.
    table_->setColumnWidth(EventListModel::Time, 150);
    table_->setColumnWidth(EventListModel::Kind, 90);
    table_->setColumnWidth(EventListModel::Source, 110);
    table_->setColumnWidth(EventListModel::Grade, 60);
    table_->setColumnWidth(EventListModel::Message, 300);

    tabs_->addTab(table_, texts_("viewer_events"));
    tabs_->addTab(day_, texts_("viewer_day"));

    still_->setObjectName(QStringLiteral("StillView"));
    still_->setMessage(texts_("viewer_no_still"));
    openFolder_->setText(texts_("viewer_open_folder"));
    export_->setText(texts_("viewer_export"));
    export_->setToolTip(texts_("viewer_export_hint"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(openFolder_);
    actions->addWidget(export_);
    actions->addStretch(1);
    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(still_, 1);
    sideLayout->addWidget(player_, 1);
    sideLayout->addLayout(actions);

    auto *split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(side);
    // A 3 to 2 stretch gives the tabs about three fifths of any extra width and the side panel two
    // fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filters_);
    layout->addWidget(split, 1);
    setCentralWidget(centre);
    statusBar()->addWidget(status_, 1);
    resize(1280, 760);

    connect(filters_, &FilterBar::filterChanged, model_, &EventListModel::setFilter);
    // The panels follow only the current row, not the whole extended selection; the selection as a
    // whole is used only by export.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ViewerWindow::selectionChanged);
    // A new filter empties the list (and the selection, without a word from the view).
    connect(model_, &QAbstractItemModel::modelReset, this, &ViewerWindow::presentNothing);
    // While the model has more rows to load, " +" follows the count, so the status can read the
    // count and then "+"; it shows the bare count once atEnd is true.
    connect(model_, &EventListModel::rowsArrived, this, [this] {
        setStatus(texts_("viewer_rows").arg(model_->rowCount()) + (model_->atEnd() ? QString() : QStringLiteral(" +")));
    });
    // An empty problem means the database can be read, and the status is left as it is.
    connect(store_.get(), &EventStore::availability, this, [this](const QString &problem) {
        if (!problem.isEmpty()) setStatus(texts_("viewer_no_database") + problem);
    });
    connect(store_.get(), &EventStore::recordingReady, this, &ViewerWindow::recordingFound);
    // What the day tab picks is shown instead of the list's row, which is let go: the panels
    // never show one thing while the list marks another.
    connect(day_, &DayView::playRequested, this, [this](const EventRow &recording, qint64 offset) {
        // The selection is cleared before anything new is shown, so any emptying caused by the
        // cleared row happens first and cannot wipe the recording loaded below.
        table_->selectionModel()->clear();
        presentNothing();
        // current_ is the row that containingFolder reads, so it now refers to this recording
        // rather than to a list row.
        current_ = recording;
        player_->load(recording.file, offset);
        player_->play();
    });
    connect(day_, &DayView::stillRequested, this, [this](const EventRow &still) {
        table_->selectionModel()->clear();
        presentEvent(still);
    });
    connect(openFolder_, &QToolButton::clicked, this, &ViewerWindow::openContainingFolder);
    connect(export_, &QToolButton::clicked, this, &ViewerWindow::chooseExportFolder);
}

ViewerWindow::~ViewerWindow() {
    // The model and the views read the store and the thumbnails, which are members and would
    // go before them.
    delete centralWidget();
    // model_ is a child of the window but not of the central widget. Without this delete, QObject
    // would delete it only in the base destructor, after the unique_ptr members have already freed
    // the store and the thumbnails.
    delete model_;
}

void ViewerWindow::setStatus(const QString &text) { status_->setText(text); }

void ViewerWindow::selectionChanged() {
    const QModelIndex index = table_->selectionModel()->currentIndex();
    // The current index can point past the model's rows, for example just after a reset, so such
    // an index is treated as no selection.
    if (!index.isValid() || index.row() >= model_->rowCount()) presentNothing();
    else presentEvent(model_->row(index.row()));
}

// Real request numbers start at 1, so setting both to 0 makes any pending picture read or
// recording answer mismatch and be dropped when it arrives.
void ViewerWindow::presentNothing() {
    current_ = EventRow{};
    recordingRequest_ = 0;
    stillRequest_ = 0;
    readingStill_ = false;
    stillShown_.clear();
    still_->setMessage(texts_("viewer_no_still"));
    player_->unload(texts_("viewer_no_clip"));
    openFolder_->setEnabled(false);
}

void ViewerWindow::presentEvent(const EventRow &row) {
    // Emptying first drops whatever the previous row left in the panels and cancels its pending
    // requests.
    presentNothing();
    current_ = row;
    if (row.kind == EventKind::Still) {
        // For a still, the picture read takes one request number and the recording lookup the
        // next: with nextRequest_ at 7, the picture gets 7 and the recording gets 8.
        showStill(row);
        recordingRequest_ = nextRequest_++;
        store_->requestRecording(recordingRequest_, row);
    } else if (row.kind == EventKind::Recording) {
        // A recording whose file is marked gone gets a message instead of a load.
        if (row.gone) player_->unload(texts_("viewer_clip_gone"));
        else player_->load(row.file);
    }
    // Only a row with a file enables the button, since containingFolder returns an empty path for
    // any other row.
    openFolder_->setEnabled(row.hasFile());
}

void ViewerWindow::showStill(const EventRow &still) {
    // A gone still starts no read, so stillRequest_ stays 0 and readingStill stays false.
    if (still.gone) {
        still_->setMessage(texts_("viewer_still_gone"));
        return;
    }
    still_->setMessage(QString());
    // The window may be destroyed while the pool job runs; the QPointer becomes null then and is
    // checked before any member is used.
    QPointer<ViewerWindow> self(this);
    const quint64 request = stillRequest_ = nextRequest_++;
    readingStill_ = true;
    const QString file = still.file;
    // The file is read and scaled to the 1280 by 960 size on a pool thread, so a large picture
    // does not hold up the interface.
    runOnPool([self, request, file] {
        const QImage image = readScaledImage(file, QSize(1280, 960));
        // The application object lives on the main thread, so the queued call runs there. The
        // window itself cannot be used as the context because it may already be gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, request, file, image] {
            // The selection may have moved on while the picture was read.
            if (!self || self->stillRequest_ != request) return;
            self->readingStill_ = false;
            // A null image means the file could not be read as a picture. The panel then says the
            // still is gone, and stillShown_ stays empty.
            if (image.isNull()) {
                self->still_->setMessage(self->texts_("viewer_still_gone"));
            } else {
                self->stillShown_ = file;
                self->still_->setImage(image);
            }
        }, Qt::QueuedConnection);
    });
}

void ViewerWindow::recordingFound(quint64 request, const EventRow &recording) {
    // An answer for an older still, or for a request cancelled by presentNothing, does not match
    // and is ignored.
    if (request != recordingRequest_) return;
    // Clearing the number makes a second answer to the same request be ignored too.
    recordingRequest_ = 0;
    // An id of 0 is taken to mean that no recording was found for the still.
    if (recording.id == 0) {
        player_->unload(texts_("viewer_no_clip"));
        return;
    }
    if (recording.gone) {
        player_->unload(texts_("viewer_clip_gone"));
        return;
    }
    // From the still's moment into the recording, where the motion was.
    const qint64 offset = std::max<qint64>(0, rowTime(recording.time).msecsTo(rowTime(current_.time)));
    player_->load(recording.file, offset);
}

QString ViewerWindow::containingFolder() const {
    return current_.hasFile() ? QFileInfo(current_.file).absolutePath() : QString();
}

void ViewerWindow::openContainingFolder() {
    const QString folder = containingFolder();
    if (folder.isEmpty()) return;
    // The folder may have been removed since the row was logged; the status then names it instead
    // of asking the desktop to open it.
    if (!QFileInfo(folder).isDir()) {
        setStatus(texts_("viewer_folder_gone") + folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

EventRows ViewerWindow::selectedRows() const {
    EventRows rows;
    QModelIndexList chosen = table_->selectionModel()->selectedRows();
    // The selection model returns indexes in the order they were picked; sorting by row makes the
    // export follow the list, so rows picked as 5, 2, 9 export as 2, 5, 9.
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : chosen) rows.append(model_->row(index.row()));
    return rows;
}

void ViewerWindow::chooseExportFolder() {
    // An empty selection is reported before the folder picker opens, so the user is never asked
    // for a folder that would not be used.
    if (selectedRows().isEmpty()) {
        setStatus(texts_("viewer_export_nothing"));
        return;
    }
    const QString folder = QFileDialog::getExistingDirectory(this, texts_("viewer_export"));
    // An empty folder means the picker was cancelled.
    if (!folder.isEmpty()) exportSelection(folder);
}

ExportDialog *ViewerWindow::exportSelection(const QString &folder) {
    // The model's display names for the four kinds are handed to the export in this fixed order:
    // System, Still, Recording, Sensor.
    const QStringList kinds{model_->kindText(EventKind::System), model_->kindText(EventKind::Still),
                            model_->kindText(EventKind::Recording), model_->kindText(EventKind::Sensor)};
    // The dialog is a child of the window and goes with it. It is returned so a caller can watch
    // its progress.
    auto *dialog = new ExportDialog(*exports_, texts_, this);
    connect(dialog, &ExportDialog::exportFinished, this, [this](const ExportResult &result, const QString &outcome) {
        // Only the first two lines of the outcome reach the status line, joined by a space:
        // "A\nB\nC" becomes "A B".
        setStatus(outcome.section(u'\n', 0, 1).replace(u'\n', u' '));
        emit exported(result, outcome);
    });
    // The selection is read again here, at the moment the export starts.
    dialog->start(selectedRows(), folder, kinds);
    dialog->show();
    return dialog;
}

}  // namespace vc
