#pragma once
// The event list: rows of the EventStore's pages, newest first, loaded a page at a time as
// the view scrolls (canFetchMore/fetchMore) and extended at the top when the station adds
// rows. Runs on the main thread; every read happens on the store's worker.
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QTimer>

#include "eventlog/event_filter.h"
#include "eventlog/event_row.h"
#include "viewer/viewer_texts.h"

namespace vc {

class EventStore;
class ThumbnailCache;

class EventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Kind, Source, Grade, Message, File, ColumnCount };
    static constexpr int kPageRows = 200;
    // More new rows than this at once and the list is read again from the top.
    static constexpr int kNewerRows = 1000;
    // The files of the loaded rows are looked at again after a change, at most this often.
    static constexpr int kFileCheckMs = 2000;

    EventListModel(EventStore &store, ThumbnailCache &thumbnails, const ViewerTexts &texts,
                   QObject *parent = nullptr);

    void setFilter(const EventFilter &filter);
    const EventFilter &filter() const { return filter_; }
    const EventRow &row(int index) const { return rows_.at(index); }
    const EventRows &rows() const { return rows_; }
    // True while a page is being read.
    bool loading() const { return pending_ != 0; }
    bool atEnd() const { return atEnd_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    QString kindText(EventKind kind) const;
    // What the File column shows: the file name, or the gone text.
    QString fileText(const EventRow &row) const;

signals:
    // A page, or the new rows at the top, arrived.
    void rowsArrived();

private:
    void reload();
    void pageReady(quint64 request, const EventRows &rows, const RowIds &last);
    void newerReady(quint64 request, const EventRows &rows, const RowIds &last);
    // Adds rows not listed yet, each at its place in the order.
    void insertRows(const EventRows &rows);
    static quint64 key(const EventRow &row) { return quint64(row.table()) << 60 | quint64(row.id); }
    void filesChecked(quint64 request, const EventRows &rows);
    void stationChanged();
    void checkFiles();
    void thumbnailReady(const QString &file);

    EventStore &store_;
    ThumbnailCache &thumbnails_;
    const ViewerTexts &texts_;
    EventFilter filter_;
    EventRows rows_;
    QSet<quint64> listed_;  // key() of every row in rows_
    RowIds seen_;           // rows above these are asked for when the station writes
    bool atEnd_ = false;
    quint64 pending_ = 0;     // the page request under way; answers to any other are dropped
    quint64 newerPending_ = 0;
    quint64 generationOfFiles_ = 0;  // the file check under way
    bool changedMeanwhile_ = false;
    quint64 nextRequest_ = 1;
    QElapsedTimer sinceFileCheck_;
    QTimer fileCheckLater_;
};

}  // namespace vc
