#include <gtest/gtest.h>

#include "eventlog/pending_camera_rows.h"

using vc::CameraRow;
using vc::PendingCameraRows;

namespace {

CameraRow row(qint64 id, const char *time, const char *file) { return CameraRow{id, time, "", "1", "M", file}; }

QStringList files(const QVector<CameraRow> &rows) {
    QStringList out;
    for (const CameraRow &r : rows) out << r.file;
    return out;
}

}  // namespace

// The database read and the changes on their way, as the reader meets them at any moment of
// the writer's work.
TEST(PendingCameraRows, TheReadRowsWithTheWaitingChangesApplied) {
    struct Case {
        const char *name;
        qint64 written;                // the writer's progress told before the read
        QVector<CameraRow> read;       // what the database held at the read
        QStringList expected;
    } cases[] = {
        {"nothing written yet", 0, {row(1, "10:00", "a")}, {"a", "c", "e"}},
        // The new row was written between `written` and the read: found once, not twice.
        {"written meanwhile", 0, {row(1, "10:00", "a"), row(2, "10:01", "c")}, {"a", "c", "e"}},
        {"all written", 4, {row(1, "10:00", "a"), row(2, "10:01", "c"), row(3, "10:02", "e")}, {"a", "c", "e"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PendingCameraRows p;
        p.added(1, row(0, "10:01", "c"));
        p.added(2, row(0, "10:02", "d"));
        p.deleted(3, -2);  // d, deleted before it was written
        p.added(4, row(0, "10:02", "e"));
        p.written(c.written);
        EXPECT_EQ(files(p.oldest(c.read, 10)), c.expected);
    }
}

TEST(PendingCameraRows, DeletionsHideRowsAndTheLimitCountsWhatIsLeft) {
    PendingCameraRows p;
    p.deleted(1, 1);
    EXPECT_EQ(p.deletionsWaiting(), 1);
    const auto left = p.oldest({row(1, "09:00", "a"), row(2, "09:30", "b"), row(3, "09:40", "x")}, 2);
    EXPECT_EQ(files(left), (QStringList{"b", "x"}));
    p.written(1);
    EXPECT_EQ(p.deletionsWaiting(), 0);
}

TEST(PendingCameraRows, AProvisionalRowHandedOutIsKnownAfterItIsWritten) {
    PendingCameraRows p;
    p.added(7, row(0, "10:00", "a"));
    const auto handed = p.oldest({}, 5);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].id, -7);
    p.written(7);
    CameraRow known;
    ASSERT_TRUE(p.provisional(-7, &known));
    EXPECT_EQ(known.file, QStringLiteral("a"));
    // Deleting it by that id takes it out of a read that finds it under its real id.
    p.deleted(8, -7);
    EXPECT_TRUE(p.oldest({row(12, "10:00", "a")}, 5).isEmpty());
    EXPECT_FALSE(p.provisional(-99, &known));
}
