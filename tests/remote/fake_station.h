/*
 * Stands in for the command station in command tests. Tests set the public per-camera and
 * per-sensor arrays directly, and the query overrides read them back unchanged. Each action flips
 * its flag and appends one line to calls, so a test can check which switches were turned and in
 * what order.
 */
#pragma once
// A station for command tests: plain states, and a record of every switch turned.
#include <QStringList>
#include <array>

#include "remote/command_station.h"

namespace vc::testing {

class FakeStation : public CommandStation {
public:
    std::array<bool, kCameras> upload{}, rec{}, arm{}, live{};
    std::array<bool, kSensors> sensor{};
    std::array<int, kCameras> port{};
    std::array<QString, kCameras> titles;
    std::array<bool, kCameras> streaming{};
    QStringList calls;  // "ftp 3", "arm 1", "rec 0 <REMOTE>", "snap 2", "stream 0", "report"
    QStringList logged;

    bool uploadOn(int n) const override { return upload[n]; }
    bool recording(int n) const override { return rec[n]; }
    bool armed(int n) const override { return arm[n]; }
    bool connected(int n) const override { return live[n]; }
    bool sensorTriggered(int s) const override { return sensor[s]; }
    void toggleUpload(int n) override {
        upload[n] = !upload[n];
        calls << QStringLiteral("ftp %1").arg(n);
    }
    void toggleArm(int n) override {
        arm[n] = !arm[n];
        calls << QStringLiteral("arm %1").arg(n);
    }
    void toggleRecording(int n, const QString &suffix) override {
        rec[n] = !rec[n];
        // The suffix follows the camera number with nothing between, so a caller's suffix needs
        // its own leading space to give "rec 0 <REMOTE>".
        calls << QStringLiteral("rec %1%2").arg(n).arg(suffix);
    }
    void mailSnapshot(int n) override { calls << QStringLiteral("snap %1").arg(n); }
    int streamPort(int n) const override { return port[n]; }
    QString title(int n) const override { return titles[n]; }
    void switchStreamOn(int n) override {
        // Only a switch from off to on is recorded, so asking again for a stream that is already
        // on leaves calls unchanged.
        if (!streaming[n]) calls << QStringLiteral("stream %1").arg(n);
        streaming[n] = true;
    }
    void writeReport() override { calls << QStringLiteral("report"); }
    void log(const QString &text, int) override { logged << text; }
};

}  // namespace vc::testing
