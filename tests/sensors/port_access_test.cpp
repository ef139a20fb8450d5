// The port layer and the port search: the simulator file, the parport device path up to
// the point this kernel allows (no parport driver: opening fails), the operator's address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/parport_device.h"
#include "platform/raw_port.h"
#include "platform/simulated_port.h"
#include "sensors/lpt_detection.h"
#include "sim_file.h"

using vc::SimulatedPort;
using vc::testing::readAll;
using vc::testing::writeSimulator;

namespace {

// Exercises the port layer and the port search from several sides: a SimulatedPort backed by a
// temporary text file, detectParallelPort over LptSources (simulator file, operator address,
// device folder), the strict parsing of operator addresses, and the opening of raw ports and
// parport devices. Every register address is kBase plus a vc::lpt register number, so a port
// answers only at its own base. The fixture rewrites the simulator file before each test, and the
// later expectations rely on its status 0x80 and data 5. The raw port and parport tests check only
// that opening fails with an error that starts with the address or path.
constexpr int kBase = SimulatedPort::kBase;

class SimulatedPortTest : public ::testing::Test {
protected:
    // writeSimulator takes status before data, so this file holds status 0x80 and data 5.
    void SetUp() override { ASSERT_TRUE(writeSimulator(file, 0x80, 5)); }
    // Members are built in declaration order, so dir must come before file and file before port.
    // The port is built before SetUp writes the file, so its constructor does not need the file to
    // exist.
    QTemporaryDir dir;
    QString file = dir.filePath("lpt.sim");
    SimulatedPort port{file};
};

}  // namespace

TEST_F(SimulatedPortTest, ReadsTheFileAgainAtEveryRead) {
    // There is no cache. After the file is rewritten, the very next reads return 0x00 and 0xFF
    // instead of 0x80 and 5.
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Status), 0x80);
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Data), 5);
    ASSERT_TRUE(writeSimulator(file, 0x00, 0xFF));
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Status), 0x00);
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Data), 0xFF);
}

TEST_F(SimulatedPortTest, ValuesInEitherNotationAndMissingOnesAsZero) {
    // A nullopt expectation means the read of that register fails. A number means it succeeds with
    // that value.
    struct Case {
        const char *text;
        std::optional<quint8> status, data;
    } cases[] = {{"status=128\ndata=0x0a\n", 128, 10},
                 {"Status = 0X7F\r\n", 0x7F, 0},
                 {"", 0, 0},
                 {"status=256\ndata=-1\n", std::nullopt, std::nullopt},
                 {"status=zero\n", std::nullopt, 0}};
    for (const Case &c : cases) {
        QFile f(file);
        // Truncate empties the file for each case, so a key left from an earlier case cannot leak
        // into the next.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        EXPECT_EQ(port.readByte(kBase + vc::lpt::Status), c.status) << c.text;
        EXPECT_EQ(port.readByte(kBase + vc::lpt::Data), c.data) << c.text;
    }
}

TEST_F(SimulatedPortTest, WritesGoBesideTheFileAndOutputLinesReadBack) {
    // Control 0 selects output mode. The data write of 0x42 then shows up in the written file as
    // decimal 66, and the whole state (data then control) is rewritten on each write.
    ASSERT_TRUE(port.writeByte(kBase + vc::lpt::Control, 0x00));
    ASSERT_TRUE(port.writeByte(kBase + vc::lpt::Data, 0x42));
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Data), 0x42) << "output mode reads the latch, not the file";
    EXPECT_EQ(readAll(port.writtenFile()), QStringLiteral("data=66\r\ncontrol=0\r\n"));
    // Control 0xFF selects input mode again, so data comes from the input file (5). The written
    // file keeps data=66 and now says control=255.
    ASSERT_TRUE(port.writeByte(kBase + vc::lpt::Control, 0xFF));
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Data), 5) << "input mode reads the sensors";
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Control), 0xFF);
    EXPECT_EQ(readAll(port.writtenFile()), QStringLiteral("data=66\r\ncontrol=255\r\n"));
    EXPECT_EQ(readAll(file), QStringLiteral("status=0x80\r\ndata=5\r\n")) << "the station never edits the input file";
}

TEST_F(SimulatedPortTest, OnlyItsThreeRegistersAndNothingWithoutTheFile) {
    // Only three registers are served: status (read only), data and control at the base. Offset 3
    // and addresses 0 and 1 fail, with reads returning an empty optional and writes returning
    // false.
    EXPECT_FALSE(port.writeByte(kBase + vc::lpt::Status, 1)) << "status is read-only";
    EXPECT_FALSE(port.readByte(kBase + 3));
    EXPECT_FALSE(port.writeByte(0, 1));
    EXPECT_FALSE(port.readByte(1));
    // Without the input file, reads fail and the write is refused before anything is written, so
    // no written file appears.
    QFile::remove(file);
    EXPECT_FALSE(port.readByte(kBase + vc::lpt::Data));
    EXPECT_FALSE(port.writeByte(kBase + vc::lpt::Control, 0xFF));
    EXPECT_FALSE(QFile::exists(port.writtenFile()));
}

TEST_F(SimulatedPortTest, GetPinSwitchesToInputAndReadsOneBit) {
    // data 5: lines 0 and 2 high; status 0x80: the master control pin asks for disarm.
    const int expected[] = {1, 0, 1, 0, 0, 0, 0, 0};
    // Data 5 is binary 00000101, so bits 0 and 2 read 1 and the other six read 0.
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(vc::readPin(port, kBase, bit), expected[bit]) << bit;
    // Status 0x80 has only bit 7 set.
    EXPECT_EQ(vc::readPin(port, kBase + vc::lpt::Status, 7), 1);
    // After the data pins were read, control stays at 0xFF, the input mode that readPin switched
    // to.
    EXPECT_EQ(port.readByte(kBase + vc::lpt::Control), 0xFF);
    QFile::remove(file);
    // readPin reports a failed read as -1 rather than as a pin level.
    EXPECT_EQ(vc::readPin(port, kBase, 0), -1);
}

TEST(PortSearch, TheSimulatorPassesTheLoopTestAndIsLeftInInputMode) {
    QTemporaryDir dir;
    const QString file = dir.filePath("lpt.sim");
    ASSERT_TRUE(writeSimulator(file, 0, 0xFF));  // lines high: only the loop-back reads 0
    vc::LptSources sources;
    sources.simulatorFile = file;
    // After detection the port is in input mode (control 0xFF), and data reads the file's 0xFF
    // again.
    auto port = vc::detectParallelPort(sources);
    ASSERT_TRUE(port);
    // A simulator port is named by its file path.
    EXPECT_EQ(port->name(), file);
    EXPECT_EQ(port->readByte(port->base() + vc::lpt::Control), 0xFF);
    EXPECT_EQ(port->readByte(port->base() + vc::lpt::Data), 0xFF);
}

TEST(PortSearch, AMissingSimulatorIsNoPortAndNothingElseIsTried) {
    QTemporaryDir dir;
    vc::LptSources sources;
    // Setting simulatorFile confines the search to the simulator. Its absence ends the search with
    // one note, and the address is never parsed or opened.
    sources.simulatorFile = dir.filePath("absent.sim");
    sources.address = QStringLiteral("0x378");  // never reached: the simulator was asked for
    QStringList notes;
    EXPECT_FALSE(vc::detectParallelPort(sources, &notes));
    EXPECT_EQ(notes.size(), 1);
    // The folder stays empty because a missing port produces no written file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "nothing written for a port that is not there";
}

TEST(PortSearch, OperatorAddressesAreReadStrictly) {
    struct Case {
        const char *text;
        std::optional<int> address;
    } cases[] = {{"0x378", 0x378}, {"0X278", 0x278}, {" 888 ", 888}, {"0x3BC", 0x3BC}, {"", std::nullopt},
                 {"0", std::nullopt}, {"0x80", std::nullopt}, {"0x10000", std::nullopt}, {"0xFFFE", std::nullopt},
                 {"378h", std::nullopt}, {"-888", std::nullopt}, {"0x378; 0x278", std::nullopt}};
    // Accepted forms are hex with 0x or 0X and decimal with surrounding spaces (888 equals 0x378).
    // The rejected cases include 0, 0x80, 0xFFFE, 0x10000, an 'h' suffix, a minus sign and two
    // addresses in one text.
    for (const Case &c : cases) EXPECT_EQ(vc::parsePortAddress(QString::fromLatin1(c.text)), c.address) << c.text;

    vc::LptSources sources;
    // An unparseable address stops the search with the single note "<text>: not a port address".
    // The nonexistent device folder adds no note of its own.
    sources.address = QStringLiteral("lpt1");
    sources.deviceFolder = QStringLiteral("/nonexistent");
    QStringList notes;
    EXPECT_FALSE(vc::detectParallelPort(sources, &notes));
    EXPECT_EQ(notes, QStringList{QStringLiteral("lpt1: not a port address")});
}

TEST(PortSearch, RawPortIOIsRefusedWithoutTheRight) {
    if (::geteuid() == 0) GTEST_SKIP() << "as root the request would be granted";
    QString error;
    // When the right is missing, open returns nothing and fills error with a message prefixed by
    // the address in hex.
    EXPECT_FALSE(vc::RawPort::open(0x378, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("0x378: "))) << error.toStdString();
}

// This kernel has no parport driver: the device path can be followed only up to the open
// (no device file) or the claim (a character device that is not a parport).
TEST(PortSearch, ParportDevicesFailCleanlyWhereThereAreNone) {
    QString error;
    // Both the missing device file and /dev/null fail, and each error is prefixed by the path that
    // was tried.
    EXPECT_FALSE(vc::ParportDevice::open(QStringLiteral("/dev/parport0"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("/dev/parport0: "))) << error.toStdString();
    EXPECT_FALSE(vc::ParportDevice::open(QStringLiteral("/dev/null"), &error)) << "no parport behind it: no claim";
    EXPECT_TRUE(error.startsWith(QStringLiteral("/dev/null: "))) << error.toStdString();

    QTemporaryDir dir;
    QFile(dir.filePath("parport0")).open(QIODevice::WriteOnly);  // a plain file is no device
    // devices() does not list the plain file, so the folder yields no candidates and detection
    // there finds nothing.
    EXPECT_TRUE(vc::ParportDevice::devices(dir.path()).isEmpty());
    vc::LptSources sources;
    sources.deviceFolder = dir.path();
    EXPECT_FALSE(vc::detectParallelPort(sources));
    sources.deviceFolder = QStringLiteral("/dev");
    // /dev is searched only when devices() lists none there, because on a machine with a parport
    // the search could succeed.
    if (vc::ParportDevice::devices().isEmpty()) EXPECT_FALSE(vc::detectParallelPort(sources));
}
