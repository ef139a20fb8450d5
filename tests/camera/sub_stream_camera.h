#pragma once
// A network camera with a sub-stream for the capture tests: one RTSP server serving an H.264
// main stream of 1280 x 720 at 10 fps and a 320 x 180, 5 fps sub-stream, and a control set up
// for both (not yet connected).
#include "capture_test_support.h"
#include "support/rtsp_test_server.h"

namespace vc::test {

struct SubStreamCamera {
    SubStreamCamera()
        : server(QStringLiteral("admin"), QStringLiteral("pw"), testing::RtspTestServer::Auth::Basic, 10,
                 testing::RtspTestServer::Codec::H264) {
        server.setMainSize(kMain);
        server.addSubStream(kSub, 5, QString());
    }
    // Starts the server and makes the control; false (why() tells) when the server cannot run.
    bool start() {
        if (!server.start()) return false;
        profile = std::make_unique<ProfileFolder>(
            QStringList{QStringLiteral("Cam=") + server.url(QStringLiteral("admin"), QStringLiteral("pw"))});
        control = std::make_unique<CaptureControl>(QStringLiteral("V0"), profile->devices());
        control->choices.videoDeviceIndex = 0;
        control->choices.subStreamUrl = server.subUrl(QStringLiteral("admin"), QStringLiteral("pw"));
        return true;
    }

    static constexpr QSize kMain{1280, 720}, kSub{320, 180};
    testing::RtspTestServer server;
    std::unique_ptr<ProfileFolder> profile;
    std::unique_ptr<CaptureControl> control;
};

}  // namespace vc::test
