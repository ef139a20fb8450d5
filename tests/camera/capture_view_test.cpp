#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "capture_test_support.h"
#include "sub_stream_camera.h"
#include "ui/capture_view.h"

namespace vc {

using test::waitFor;

namespace {

int countPixels(const QImage &image, const std::function<bool(QRgb)> &match) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += match(image.pixel(x, y));
    return n;
}

}  // namespace

TEST(CaptureView, PaintsTheWorkersPictureAtTheTileSize) {
    test::ProfileFolder profile({QStringLiteral("Cam=synthetic:size=640x480&fps=25")});
    CaptureControl control(QStringLiteral("V0"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.display().setPreview(true);
    CaptureView view;
    view.resize(160, 120);
    view.setControl(&control);
    view.show();
    QSignalSpy ready(&control.display(), &DisplayFeed::displayFrameReady);
    control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return ready.count() >= 2; }, 5000));
    EXPECT_EQ(control.display().displayFrame().size(), QSize(160, 120) * view.devicePixelRatioF());
    const QImage shown = view.grab().toImage();
    // The synthetic scene's bright tiles, not the empty tile's grey.
    EXPECT_GT(countPixels(shown, [](QRgb p) { return qGray(p) > 120; }), 1000);

    view.resize(320, 240);
    ASSERT_TRUE(waitFor([&] { return control.display().displayFrame().width() == 320; }, 3000));
    view.hide();
    const int before = ready.count();
    QTest::qWait(400);
    EXPECT_LE(ready.count(), before + 1) << "a hidden tile asks for no pictures";
}

TEST(CaptureView, ShowsSignalLostWhileTheSourceIsDown) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    test::ProfileFolder profile({QStringLiteral("Net=http://127.0.0.1:%1/").arg(port)});
    CaptureControl control(QStringLiteral("V1"), profile.devices());
    control.choices.videoDeviceIndex = 0;
    control.display().setPreview(true);
    CaptureView view;
    view.resize(200, 100);
    view.setControl(&control);
    view.show();
    const QImage before = view.grab().toImage();
    control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return control.isSignalLost(); }, 5000));
    QTest::qWait(50);
    const QImage lost = view.grab().toImage();
    const auto yellow = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80; };
    EXPECT_EQ(countPixels(before, yellow), 0);
    EXPECT_GT(countPixels(lost, yellow), 10);
}

// A camera with a sub-stream: a tile as small as the sub-stream shows its pictures; a view
// larger than them (the camera shown on its own) makes the main stream decoded for it, and
// the sub-stream's pictures come back once the view is a tile again.
TEST(CaptureView, ALargeViewOfASubStreamCameraAsksForTheMainStreamsPictures) {
    test::SubStreamCamera camera;
    ASSERT_TRUE(camera.start()) << camera.server.why().toStdString();
    CaptureControl &control = *camera.control;
    const QSize sub = test::SubStreamCamera::kSub, main = test::SubStreamCamera::kMain;
    control.display().setPreview(true);
    CaptureView view;
    view.resize(QSize(160, 90) / view.devicePixelRatioF());
    view.setControl(&control);
    view.show();
    control.setConnected(true);
    ASSERT_TRUE(waitFor([&] { return control.frameImage().size() == sub; }, 20000));
    QTest::qWait(1500);
    EXPECT_EQ(control.frameImage().size(), sub) << "a tile: the sub-stream's pictures";

    view.resize(QSize(960, 540) / view.devicePixelRatioF());
    ASSERT_TRUE(waitFor([&] { return control.frameImage().size() == main; }, 6000));
    view.resize(QSize(160, 90) / view.devicePixelRatioF());
    ASSERT_TRUE(waitFor([&] { return control.frameImage().size() == sub; }, 8000));
    control.setConnected(false);
}

}  // namespace vc
