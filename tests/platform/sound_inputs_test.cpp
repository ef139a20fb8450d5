// The sound inputs' list: ALSA's capture devices as its configuration describes them, a real
// sound server's sources (PulseAudio started for the test with one sink, whose monitor is a
// source), and a server that takes the connection but never answers holding the list no
// longer than its wait.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/sound_inputs.h"

namespace vc {
namespace {

using namespace std::chrono_literals;

// Points ALSA and the sound server's client at the test's own files while it lives.
class SoundEnvironment {
public:
    // The members holding the old values have default initialisers, which run before this body, so
    // the previous values are saved before they are overwritten.
    SoundEnvironment(const QByteArray &alsaConfig, const QByteArray &server) {
        qputenv("ALSA_CONFIG_PATH", alsaConfig);
        qputenv("PULSE_SERVER", server);
    }
    // Puts each variable back as it was, unsetting it where it had been unset, so later tests see
    // the process's own environment.
    ~SoundEnvironment() {
        restore("ALSA_CONFIG_PATH", alsaConfig_);
        restore("PULSE_SERVER", server_);
    }

private:
    static void restore(const char *name, const std::optional<QByteArray> &value) {
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    static std::optional<QByteArray> current(const char *name) {
        // This separates an unset variable from one set to empty, which qgetenv alone cannot do.
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    const std::optional<QByteArray> alsaConfig_ = current("ALSA_CONFIG_PATH");
    const std::optional<QByteArray> server_ = current("PULSE_SERVER");
};

// Five null PCMs with hints. By the first test's expectations, the listed ones are those without
// an IOIDOutput tag, other than `null`, in file order. A description's newline becomes ", ",
// anything from | on is dropped, and a device with no description is named after itself.
QByteArray writeAlsaConfig(const QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("asound.conf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Descriptions of cards' devices come on two lines, the card's and the device's.
    file.write(R"(
pcm.yardmic { type null hint { show on description "USB camera
Microphone" } }
pcm.linein { type null hint { show on description "Line in|IOIDInput" } }
pcm.doorbell { type null hint { show on description "Door bell speaker|IOIDOutput" } }
pcm.plain { type null hint { show on } }
pcm.null { type null hint { show on description "Discard all samples" } }
)");
    // The path comes back in the file system's encoding, ready for ALSA_CONFIG_PATH.
    return QFile::encodeName(path);
}

// A sound server's socket that takes connections (the kernel does, from its queue) and
// never says a word.
int silentServer(const QString &path) {
    // SOCK_CLOEXEC keeps the socket out of any child process.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy always terminates the string, cutting it at the size of sun_path.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Without any accept, the kernel completes a client's connect from the backlog, so the client
    // is connected but gets no reply.
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

TEST(SoundInputs, AlsaCaptureDevicesWithTheirDescriptions) {
    QTemporaryDir dir;
    // PULSE_SERVER names a socket that does not exist, so only ALSA's devices can be listed.
    const SoundEnvironment environment(writeAlsaConfig(dir), "unix:" + QFile::encodeName(dir.filePath("none")));
    const QList<SoundInput> inputs = listSoundInputs(500ms);
    // Three of the five are listed: doorbell is an output and null is left out.
    ASSERT_EQ(inputs.size(), 3);
    const struct {
        const char *device, *name;
    } expected[] = {{"yardmic", "USB camera, Microphone"}, {"linein", "Line in"}, {"plain", "plain"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inputs[i].device, QLatin1String(expected[i].device));
        EXPECT_EQ(inputs[i].name, QLatin1String(expected[i].name));
        EXPECT_EQ(inputs[i].system, QLatin1String("alsa"));
    }
}

TEST(SoundInputs, TheSoundServersSourcesFollowAlsas) {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(QStringLiteral("native"));
    QFile script(dir.filePath(QStringLiteral("default.pa")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The server listens on a socket in the test folder with anonymous access and has one null
    // sink named yard, described as Yard; the sink's monitor source is what the list should gain.
    script.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(socketPath) +
                 "\nload-module module-null-sink sink_name=yard sink_properties=device.description=Yard\n");
    script.close();
    QProcess server;
    QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
    // Moving HOME and XDG_RUNTIME_DIR into the temporary folder keeps the server's state and
    // runtime files there.
    serverEnvironment.insert(QStringLiteral("HOME"), dir.path());
    serverEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    server.setProcessEnvironment(serverEnvironment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n skips the default script and -F runs this one. The server stays in the foreground, never
    // exits when idle and writes no pid file, so QProcess controls its lifetime.
    server.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                  QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                  QStringLiteral("--log-level=error")});
    ASSERT_TRUE(server.waitForStarted()) << "pulseaudio is not installed (scripts/packages.txt)";
    // Waits up to 100 × 50 ms = 5 s for the socket file to appear.
    for (int i = 0; i < 100 && !QFile::exists(socketPath); ++i) QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(socketPath));

    const SoundEnvironment environment(writeAlsaConfig(dir), "unix:" + QFile::encodeName(socketPath));
    const QList<SoundInput> inputs = listSoundInputs(5000ms);
    // The server is stopped right after listing, before assertions that may return early.
    server.terminate();
    server.waitForFinished();
    // ALSA's three inputs come first, then the server's one source. PulseAudio names a sink's
    // monitor <sink>.monitor and describes it as "Monitor of <description>".
    ASSERT_EQ(inputs.size(), 4);
    EXPECT_EQ(inputs[2].system, QLatin1String("alsa"));
    EXPECT_EQ(inputs[3].device, QLatin1String("yard.monitor"));
    EXPECT_EQ(inputs[3].name, QLatin1String("Monitor of Yard"));
    EXPECT_EQ(inputs[3].system, QLatin1String("pulse"));
}

TEST(SoundInputs, ASilentSoundServerHoldsTheListOnlyForItsWait) {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(QStringLiteral("native"));
    // This socket listens but never accepts or answers.
    const int server = silentServer(socketPath);
    const SoundEnvironment environment(writeAlsaConfig(dir), "unix:" + QFile::encodeName(socketPath));
    QElapsedTimer clock;
    clock.start();
    const QList<SoundInput> inputs = listSoundInputs(300ms);
    // The 300 ms wait must be spent in full, less 50 ms of timer slack, but the call must not hang
    // past 2 s.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(inputs.size(), 3);  // ALSA's, none of the server's
    ::close(server);
}

}  // namespace
}  // namespace vc
