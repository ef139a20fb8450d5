// Thousands of idle connections against a camera's live stream while the camera records:
// the station keeps its file descriptors, goes on recording and logging, and a viewer with
// the code still gets pictures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <cstdio>

#include "camera/camera_slots.h"
#include "recording/recording_control.h"
#include "remote/remote_control.h"
#include "support/idle_flood.h"
#include "support/station_fixture.h"
#include "support/wait.h"

namespace vc {
namespace {

using testing::openDescriptors;
using testing::StationFixture;
using testing::waitUntil;

const QString kCode = QStringLiteral("fl00d-c0de");

// Counts the System rows whose Msg contains text, opening the database read-only. instr keeps %
// and _ in text literal, and the count stays 0 if the database or statement fails.
// SQLITE_TRANSIENT makes SQLite copy the bound text, because the QByteArray holding it is a
// temporary gone at the end of that line.
int systemRows(const QString &db, const QString &text) {
    sqlite3 *h = nullptr;
    int count = 0;
    sqlite3_open_v2(db.toUtf8(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT count(*) FROM System WHERE instr(Msg, ?1) > 0", -1, &st, nullptr);
    if (st) sqlite3_bind_text(st, 1, text.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    if (st && sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return count;
}

// A snapshot with the code from 127.0.0.1; a connection may wait behind the flood's in the
// kernel's queue, so it is tried for a while.
QByteArray viewerStatus(int port) {
    // Up to five attempts, each waiting 3 seconds to connect and 5 for the first line. An attempt
    // that gets no bytes at all is tried again, and after five the result is "no answer".
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }, 3000)) continue;
        s.write("GET /snapshot.jpg HTTP/1.1\r\nAuthorization: Basic " + ("viewer:" + kCode.toUtf8()).toBase64() +
                "\r\n\r\n");
        QByteArray got;
        waitUntil([&] { got += s.readAll(); return got.contains("\r\n"); }, 5000);
        if (!got.isEmpty()) return got.left(got.indexOf("\r\n"));
    }
    return "no answer";
}

TEST(StreamFlood, ThousandsOfIdleConnectionsLeaveRecordingLogAndViewerAlone) {
    StationFixture f({testing::quickCamera()});
    f.writeProfile(0, testing::liveProfile(0));
    SystemSettings s;
    // Mail control alone, without the TCP server, prepares the stream with the code.
    s.list().setText("CB_pop_enable=True\r\nE_pop=mail.invalid\r\nE_auth_code=" + kCode + "\r\n");
    ASSERT_TRUE(s.saveFile(f.dir.filePath("Profile/system.dat")));
    f.startCameras();
    CameraSlot &cam = f.cameras().slot(0);
    ASSERT_TRUE(waitUntil([&] { return cam.capture().isConnected() && !cam.capture().frameImage().isNull(); }, 10000));
    ASSERT_EQ(f.station->remote().runCommand(kCode + ";REMOTE_VIEW;"),
              QStringLiteral("REMOTE_VIEW;%1:C0;").arg(cam.stream.serverPort()));
    ASSERT_TRUE(cam.stream.isServing());
    const int port = cam.stream.serverPort();
    f.station->recording().toggleRecording(0);
    ASSERT_TRUE(cam.recording());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(cam.capture().capFilename()).size() > 0; }, 10000));
    // The descriptor count once recording is under way, the base for the growth allowed under the
    // flood.
    const int before = openDescriptors();

    QProcess flood;
    // The flood runs in its own process and prints one line once its connections are open, and a
    // final line of six space-separated fields when it ends.
    testing::startIdleFlood(flood, port, 3000, 6);
    ASSERT_TRUE(waitUntil([&] { return flood.canReadLine(); }, 20000)) << flood.readAllStandardError().toStdString();
    EXPECT_EQ(flood.readLine().trimmed(), QByteArray("opened 3000"));

    // Under the flood: the recording grows, the log is written, a viewer with the code sees.
    int peak = 0;
    // The recording must grow by more than 20000 bytes within 10 seconds while the flood holds its
    // connections, and the descriptor peak is sampled on each poll.
    const qint64 size = QFileInfo(cam.capture().capFilename()).size();
    EXPECT_TRUE(waitUntil([&] {
        peak = std::max(peak, openDescriptors());
        return QFileInfo(cam.capture().capFilename()).size() > size + 20000;
    }, 10000)) << "the recording stopped growing";
    const QString mark = QStringLiteral("still logging under the flood");
    f.station->log().logLine(mark, grade::Plain);
    EXPECT_TRUE(f.texts().contains(mark));
    // The mark must reach both the in-memory log and, once written, exactly one row in the event
    // database.
    EXPECT_TRUE(f.station->log().waitUntilWritten());
    EXPECT_EQ(systemRows(f.folders().database(), mark), 1) << "the event database took the line";
    EXPECT_EQ(viewerStatus(port), QByteArray("HTTP/1.1 200 OK"));
    peak = std::max(peak, openDescriptors());
    // The station may gain fewer than 200 descriptors, however many connections the flood opened.
    EXPECT_LT(peak - before, 200) << "the flood held the station's descriptors";
    EXPECT_TRUE(cam.recording());

    ASSERT_TRUE(waitUntil([&] { return flood.canReadLine(); }, 20000));
    const QByteArray outcome = flood.readLine().trimmed();
    const QList<QByteArray> counts = outcome.split(' ');
    ASSERT_EQ(counts.size(), 6) << outcome.constData();
    // The second field of the flood's final line must exceed 500, and the stream must still be
    // serving after the flood ends.
    EXPECT_GT(counts[1].toInt(), 500) << "the stream turned the flood away: " << outcome.constData();
    std::printf("flood: %s; station descriptors %d before, %d at the peak\n", outcome.constData(), before, peak);
    flood.waitForFinished(5000);
    EXPECT_TRUE(cam.stream.isServing());
}

}  // namespace
}  // namespace vc
