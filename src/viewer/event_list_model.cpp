/*
 * A table model over the store's rows, loaded a page at a time with the newest first. Each request
 * carries a fresh id, and only the answer matching the id still held in pending_, newerPending_ or
 * generationOfFiles_ is taken; a reload clears them, so answers for an old filter are dropped.
 * Station writes ask for rows newer than seen_, which are merged in by key with duplicates
 * skipped. At most once per kFileCheckMs, the files of shown rows are checked so rotated files
 * show as gone.
 */
#include "viewer/event_list_model.h"

#include <QColor>
#include <algorithm>
#include <QFileInfo>

#include "eventlog/log_grade.h"
#include "viewer/event_store.h"
#include "viewer/thumbnail_cache.h"

namespace vc {

EventListModel::EventListModel(EventStore &store, ThumbnailCache &thumbnails, const ViewerTexts &texts,
                               QObject *parent)
    : QAbstractTableModel(parent), store_(store), thumbnails_(thumbnails), texts_(texts) {
    fileCheckLater_.setSingleShot(true);
    connect(&fileCheckLater_, &QTimer::timeout, this, &EventListModel::checkFiles);
    connect(&store_, &EventStore::pageReady, this, &EventListModel::pageReady);
    connect(&store_, &EventStore::newerReady, this, &EventListModel::newerReady);
    connect(&store_, &EventStore::filesChecked, this, &EventListModel::filesChecked);
    connect(&store_, &EventStore::changed, this, &EventListModel::stationChanged);
    connect(&thumbnails_, &ThumbnailCache::ready, this, &EventListModel::thumbnailReady);
    // A database that appears (or comes back) after the first page found none.
    connect(&store_, &EventStore::availability, this, [this](const QString &problem) {
        // Reloads only when the database reports no problem, nothing is listed and no page is
        // under way.
        if (problem.isEmpty() && rows_.isEmpty() && pending_ == 0) reload();
    });
    reload();
}

void EventListModel::setFilter(const EventFilter &filter) {
    filter_ = filter;
    reload();
}

void EventListModel::reload() {
    beginResetModel();
    rows_.clear();
    listed_.clear();
    seen_ = RowIds{};
    atEnd_ = false;
    endResetModel();
    // Zeroing these makes any answer still in flight for the old list mismatch and be ignored.
    newerPending_ = 0;
    generationOfFiles_ = 0;
    changedMeanwhile_ = false;
    pending_ = nextRequest_++;
    // No cursor means the page starts at the newest row.
    store_.requestPage(pending_, filter_, std::nullopt, kPageRows);
}

int EventListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int EventListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool EventListModel::canFetchMore(const QModelIndex &parent) const {
    // Only one page is fetched at a time, and none after a short page has shown the end.
    return !parent.isValid() && !atEnd_ && pending_ == 0;
}

void EventListModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    pending_ = nextRequest_++;
    std::optional<EventCursor> after;
    // The cursor of the oldest listed row makes the next page continue below it.
    if (!rows_.isEmpty()) after = rows_.last().cursor();
    store_.requestPage(pending_, filter_, after, kPageRows);
}

void EventListModel::pageReady(quint64 request, const EventRows &rows, const RowIds &last) {
    if (request != pending_) return;
    pending_ = 0;
    // seen_ is taken only from the first page after a reset; later pages are older and do not move
    // it.
    if (rows_.isEmpty()) seen_ = last;
    // A page shorter than kPageRows means the store has no more rows for this filter.
    if (rows.size() < kPageRows) atEnd_ = true;
    insertRows(rows);
    emit rowsArrived();
    // A write that came in while the page was under way is acted on now.
    if (changedMeanwhile_) stationChanged();
}

void EventListModel::insertRows(const EventRows &rows) {
    EventRows fresh;
    for (const EventRow &row : rows)
        if (!listed_.contains(key(row))) fresh.append(row);
    if (fresh.isEmpty()) return;
    for (const EventRow &row : fresh) listed_.insert(key(row));
    // Rows arrive newest first; a page goes below the list, new rows mostly above it.
    if (rows_.isEmpty() || listedBefore(rows_.last(), fresh.first())) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + fresh.size() - 1));
        rows_ += fresh;
        endInsertRows();
        return;
    }
    if (listedBefore(fresh.last(), rows_.first())) {
        beginInsertRows({}, 0, int(fresh.size() - 1));
        rows_ = fresh + rows_;
        endInsertRows();
        return;
    }
    // Mixed batches go in one by one at their sorted place, each with its own insert signal.
    for (const EventRow &row : fresh) {
        const int at = int(std::lower_bound(rows_.begin(), rows_.end(), row, listedBefore) - rows_.begin());
        beginInsertRows({}, at, at);
        rows_.insert(at, row);
        endInsertRows();
    }
}

void EventListModel::stationChanged() {
    // At most one page request and one newer request are outstanding at a time.
    if (pending_ != 0 || newerPending_ != 0) {
        changedMeanwhile_ = true;  // asked again once the answer under way is in
        return;
    }
    changedMeanwhile_ = false;
    // An empty list that already reached its end starts over from its first page instead.
    if (rows_.isEmpty() && atEnd_) {
        reload();
        return;
    }
    newerPending_ = nextRequest_++;
    // Asking for one row more than kNewerRows lets newerReady tell when too much arrived to merge.
    // The file check that follows runs at most once per kFileCheckMs; a write 3 s after the last
    // check arms the timer for kFileCheckMs minus 3 s.
    store_.requestNewer(newerPending_, filter_, seen_, kNewerRows + 1);
    // Rotation deletes files (and their rows) while the list shows them.
    if (!sinceFileCheck_.isValid() || sinceFileCheck_.elapsed() >= kFileCheckMs) checkFiles();
    else if (!fileCheckLater_.isActive()) fileCheckLater_.start(int(kFileCheckMs - sinceFileCheck_.elapsed()));
}

void EventListModel::checkFiles() {
    // The interval is timed from the request, not from its answer.
    sinceFileCheck_.start();
    EventRows withFiles;
    for (const EventRow &row : rows_)
        if (row.hasFile() && !row.gone) withFiles.append(row);
    // The new generation id makes the answer to any earlier check be ignored.
    if (!withFiles.isEmpty()) store_.requestFileCheck(generationOfFiles_ = nextRequest_++, withFiles);
}

void EventListModel::newerReady(quint64 request, const EventRows &rows, const RowIds &last) {
    if (request != newerPending_) return;
    newerPending_ = 0;
    // More than kNewerRows new rows: the whole list is rebuilt rather than merged.
    if (rows.size() > kNewerRows) {
        reload();
        return;
    }
    // Each table's seen id only moves forward.
    for (EventTable table : {EventTable::System, EventTable::Camera, EventTable::Sensor})
        seen_.of(table) = std::max(seen_.of(table), last.of(table));
    const int before = rowCount();
    insertRows(rows);
    // rowsArrived is emitted only when a row was actually added, not when all were duplicates.
    if (rowCount() != before) emit rowsArrived();
    if (changedMeanwhile_) stationChanged();
}

void EventListModel::filesChecked(quint64 request, const EventRows &rows) {
    if (request != generationOfFiles_) return;
    QHash<QString, bool> gone;
    // Goneness is keyed by file path, so every listed row sharing that file is marked.
    for (const EventRow &row : rows)
        if (row.gone) gone.insert(row.file, true);
    if (gone.isEmpty()) return;
    for (int i = 0; i < rows_.size(); ++i) {
        // Each newly gone row repaints all of its columns.
        if (!rows_[i].gone && gone.contains(rows_[i].file)) {
            rows_[i].gone = true;
            emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
        }
    }
}

void EventListModel::thumbnailReady(const QString &file) {
    // Only the File cell of Still rows showing that file is repainted, and only its decoration.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == EventKind::Still && rows_[i].file == file)
            emit dataChanged(index(i, File), index(i, File), {Qt::DecorationRole});
}

QString EventListModel::kindText(EventKind kind) const {
    switch (kind) {
    case EventKind::System: return texts_("viewer_kind_system");
    case EventKind::Still: return texts_("viewer_kind_still");
    case EventKind::Recording: return texts_("viewer_kind_recording");
    case EventKind::Sensor: return texts_("viewer_kind_sensor");
    }
    // Reached only for a value outside the enum's named kinds.
    return {};
}

QString EventListModel::fileText(const EventRow &row) const {
    if (!row.hasFile()) return {};
    const QString name = QFileInfo(row.file).fileName();
    return row.gone ? name + QStringLiteral(" (") + texts_("viewer_gone") + u')' : name;
}

QVariant EventListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const EventRow &row = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // Time is shown to whole seconds, as in the CSV.
        case Time: return row.time.left(19);
        case Kind: return kindText(row.kind);
        case Source:
            // Cameras by the name the station shows them under; sensors by number.
            if (row.kind == EventKind::Still || row.kind == EventKind::Recording) {
                bool ok = false;
                const int n = row.source.toInt(&ok);
                // A numeric camera source is shown by its configured name; anything else is shown
                // as stored.
                if (ok) return texts_.cameraName(n);
            }
            return row.source;
        case Grade: return row.kind == EventKind::System ? QVariant(row.grade) : QVariant();
        case Message:
            if (row.kind == EventKind::Sensor) return row.text + QStringLiteral(": ") + row.remark;
            return row.text;
        case File: return fileText(row);
        }
    } else if (role == Qt::DecorationRole) {
        if (index.column() == Grade && row.kind == EventKind::System) {
            // A small swatch of the grade's colour in the log view, beside its number.
            QImage swatch(12, 12, QImage::Format_RGB32);
            swatch.fill(QColor(gradeStyle(row.grade).color));
            return swatch;
        }
        // Gone stills get no thumbnail request.
        if (index.column() == File && row.kind == EventKind::Still && !row.gone) return thumbnails_.get(row.file);
    } else if (role == Qt::ToolTipRole && index.column() == File) {
        return row.file;
    } else if (role == Qt::ForegroundRole && index.column() == File && row.gone) {
        return QColor(Qt::gray);
    }
    return {};
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order of these keys must match the column enum.
    static const char *keys[ColumnCount] = {"viewer_col_time", "viewer_col_kind", "viewer_col_source",
                                            "viewer_col_grade", "viewer_col_message", "viewer_col_file"};
    return section >= 0 && section < ColumnCount ? texts_(keys[section]) : QVariant();
}

}  // namespace vc
