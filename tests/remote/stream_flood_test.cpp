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
#include "support/station_fixture.h"
#include "support/wait.h"

namespace vc {
namespace {

using testing::StationFixture;
using testing::waitUntil;

const QString kCode = QStringLiteral("fl00d-c0de");

// Opens `count` connections from 127.0.0.2 without sending a byte, reports how many were
// opened and, after holding them, how many the server closed. (A connection the client
// believes open may never have left the kernel's queue, so what the station holds is
// measured on its own side.)
const char *kFlooder = R"(
import errno, resource, socket, sys, time
port, count, hold = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 200), hard))
socks = []
for i in range(count):
    s = socket.socket()
    s.setblocking(False)
    s.bind(("127.0.0.2", 0))
    try:
        s.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    socks.append(s)
print("opened", len(socks), flush=True)
time.sleep(hold)
closed = kept = pending = 0
for s in socks:
    try:
        if s.recv(1) == b"":
            closed += 1
    except BlockingIOError:
        kept += 1
    except ConnectionResetError:
        closed += 1
    except OSError:
        pending += 1
print("closed", closed, "kept", kept, "pending", pending, flush=True)
)";

int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size()); }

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
    const int before = openDescriptors();

    QTemporaryDir scratch;
    QFile script(scratch.filePath("flood.py"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kFlooder);
    script.close();
    QProcess flood;
    flood.start("python3", {script.fileName(), QString::number(port), "3000", "6"});
    ASSERT_TRUE(waitUntil([&] { return flood.canReadLine(); }, 20000)) << flood.readAllStandardError().toStdString();
    EXPECT_EQ(flood.readLine().trimmed(), QByteArray("opened 3000"));

    // Under the flood: the recording grows, the log is written, a viewer with the code sees.
    int peak = 0;
    const qint64 size = QFileInfo(cam.capture().capFilename()).size();
    EXPECT_TRUE(waitUntil([&] {
        peak = std::max(peak, openDescriptors());
        return QFileInfo(cam.capture().capFilename()).size() > size + 20000;
    }, 10000)) << "the recording stopped growing";
    const QString mark = QStringLiteral("still logging under the flood");
    f.station->log().logLine(mark, grade::Plain);
    EXPECT_TRUE(f.texts().contains(mark));
    EXPECT_TRUE(f.station->log().waitUntilWritten());
    EXPECT_EQ(systemRows(f.folders().database(), mark), 1) << "the event database took the line";
    EXPECT_EQ(viewerStatus(port), QByteArray("HTTP/1.1 200 OK"));
    peak = std::max(peak, openDescriptors());
    EXPECT_LT(peak - before, 200) << "the flood held the station's descriptors";
    EXPECT_TRUE(cam.recording());

    ASSERT_TRUE(waitUntil([&] { return flood.canReadLine(); }, 20000));
    const QByteArray outcome = flood.readLine().trimmed();
    const QList<QByteArray> counts = outcome.split(' ');
    ASSERT_EQ(counts.size(), 6) << outcome.constData();
    EXPECT_GT(counts[1].toInt(), 500) << "the stream turned the flood away: " << outcome.constData();
    std::printf("flood: %s; station descriptors %d before, %d at the peak\n", outcome.constData(), before, peak);
    flood.waitForFinished(5000);
    EXPECT_TRUE(cam.stream.isServing());
}

}  // namespace
}  // namespace vc
