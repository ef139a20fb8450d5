#pragma once
// CaptureControl: one camera's capture on the main thread (object name "V<n>" or
// "Preview"). It holds the choices used at the next connect, starts and stops one worker
// thread per connected camera ("cam03:capture") and answers every question at once from
// state the worker publishes: motion level, latest frame, file size, frame size.
//
// The worker reads the source, decodes each frame once, measures motion, draws the text
// overlays, encodes (or copies the camera's own JPEG) and writes the AVI file, then
// publishes the frame. Nothing here waits on a device, an encoder or a file: commands go
// to the worker through a queue, results come back as atomics, a locked latest-frame slot
// and queued signals.
//
// A capture has three states: none, running (writing) and paused (set up, not writing).
// A file name set while paused or running is used from the next ResumeCapture on; the
// earlier file is closed complete. While paused with PreSeconds > 0 the worker keeps the
// compressed pictures of the last seconds and writes them first when it resumes.
//
// Indexes of devices and codecs are positions in the lists below; -1 means none.
// Colours are 0x00BBGGRR integers, as the settings and profiles keep them.
#include <QImage>
#include <QObject>
#include <QRect>
#include <array>
#include <vector>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "camera/capture/capture_types.h"

namespace vc {

class LiveStreamServer;
struct CameraShared;
class CaptureWorker;
class CachedScaler;
class JpegEncoder;

class CaptureControl : public QObject {
    Q_OBJECT
public:
    // name: the object name ("V3", "Preview"); it also names the worker thread.
    // profileFolder: the folder holding sources.lst (its device list is read once here).
    CaptureControl(const QString &name, const QString &profileFolder, QObject *parent = nullptr);
    ~CaptureControl() override;  // ends any capture with a complete file

    // Every device the machine and sources.lst offer, in list order. Reads /dev/video*,
    // FFmpeg's audio capture sources and profileFolder + "sources.lst".
    static CaptureDeviceList loadDeviceList(const QString &profileFolder);
    void refreshDeviceList();  // re-reads it for this control (new devices, edited sources.lst)
    const CaptureDeviceList &deviceList() const { return devices_; }

    // Codec names; positions are the codec indexes. Video: "XviD MPEG-4 Codec",
    // "Motion JPEG", "H.264" (when an encoder is present), "Uncompressed". Audio: "PCM",
    // "MP3" (when an encoder is present).
    static QStringList videoCodecNames();
    static QStringList audioCodecNames();

    // Lists (index from 0, stable order).
    int GetVideoDeviceCount() const;
    QString GetVideoDeviceName(int index) const;
    int GetAudioDeviceCount() const;
    QString GetAudioDeviceName(int index) const;
    int GetVideoInputCount() const;  // inputs of the chosen video device
    QString GetVideoInputName(int index) const;
    int GetAudioInputCount() const;  // inputs of the chosen audio device
    QString GetAudioInputName(int index) const;
    int GetVideoCodecCount() const;
    QString GetVideoCodecName(int index) const;
    int GetAudioCodecCount() const;
    QString GetAudioCodecName(int index) const;

    // Choices used at the next connect (and at the next StartCapture for the codecs).
    int VideoDeviceIndex() const { return videoDeviceIndex_; }
    void setVideoDeviceIndex(int index) { videoDeviceIndex_ = index; }
    int VideoInputIndex() const { return videoInputIndex_; }
    void setVideoInputIndex(int index) { videoInputIndex_ = index; }
    int AudioDeviceIndex() const { return audioDeviceIndex_; }
    void setAudioDeviceIndex(int index) { audioDeviceIndex_ = index; }
    int AudioInputIndex() const { return audioInputIndex_; }
    void setAudioInputIndex(int index) { audioInputIndex_ = index; }
    int VideoCodecIndex() const { return videoCodecIndex_; }
    void setVideoCodecIndex(int index) { videoCodecIndex_ = index; }
    int AudioCodecIndex() const { return audioCodecIndex_; }
    void setAudioCodecIndex(int index) { audioCodecIndex_ = index; }
    bool CaptureAudio() const { return captureAudio_; }
    void setCaptureAudio(bool on) { captureAudio_ = on; }
    bool UseVMR9() const { return false; }
    void setUseVMR9(bool) {}  // kept for callers; there is no renderer choice here
    // Encoder quality 1..100 used by XviD, Motion JPEG and H.264 recordings (default 75).
    int EncoderQuality() const { return encoderQuality_; }
    void setEncoderQuality(int quality);
    // Seconds of pictures kept before a resumed recording (profile key PRE_SECONDS;
    // default 3, 0 off). Applies from the next StartCapture.
    int PreSeconds() const { return preSeconds_; }
    void setPreSeconds(int seconds);

    // true starts the worker: it opens the device and delivers live pictures (retrying a
    // network or file source with back-off 1 s to 30 s); false stops it. Never blocks.
    bool Connected() const { return worker_ != nullptr; }
    void setConnected(bool on);
    // True while a connected source delivers no pictures (dropped, retrying).
    bool isSignalLost() const;

    // Live picture for the view (CaptureView): produced by the worker at the view's size.
    bool Preview() const { return preview_; }
    void setPreview(bool on);
    bool PreviewScale() const { return previewScale_; }
    void setPreviewScale(bool on) { previewScale_ = on; }
    bool PreviewAudio() const { return previewAudio_; }
    void setPreviewAudio(bool on) { previewAudio_ = on; }

    // Frame size for the device. Sources of a fixed size (network streams, files) refuse
    // any other size: false. Devices reopen at the new size.
    bool SetVideoFormat(int width, int height);
    QSize GetVideoFormat() const;  // the size in use (the requested one until the first frame)
    void GetVideoFormat(int &width, int &height) const;
    QList<VideoFormat> supportedVideoFormats() const;  // of the chosen device

    // Capture.
    QString CapFilename() const;  // the name set last (after ResumeCapture: the file written)
    void setCapFilename(const QString &path);
    bool StartCapture();  // false when not connected or no codec chosen
    void PauseCapture();
    void ResumeCapture();
    void StopCapture();
    bool IsCapturing() const { return capturing_; }
    qint64 GetCapFileSize() const;  // bytes written to the current file
    CaptureStats GetStats() const;
    CaptureEndReason lastEndReason() const { return lastEndReason_; }
    QString lastError() const { return lastError_; }

    // Text drawn into the recorded and the shown picture; index 0..9; text "TIME" shows
    // the local time; an empty text removes the overlay.
    void SetTextOverlay(int index, const QString &text, int x, int y, const QString &fontName,
                        int fontSize, quint32 textColor, quint32 backColor);

    // Motion level 0..100 of the latest frame (0 while disconnected). Masks are rectangles
    // in video pixels, index 0..9; a width or height of 0 masks nothing.
    int DetectMotion() const;
    void SetMotionMask(int index, int left, int top, int width, int height);

    // Writes the latest frame as JPEG (the camera's own JPEG untouched when there is no
    // overlay); false when there is no frame or the file cannot be written.
    bool SaveFrameJPG(const QString &file, int quality);
    // The latest frame at full size (a null image before the first frame).
    QImage GetFrameAsHBITMAP() const;

    // The picture for the tile view: the worker scales and converts it to `size` at most
    // `fps` times a second while a size is set (empty size: none produced).
    void setDisplaySize(QSize size, int fps = 15);
    QImage displayFrame() const;

    // Live MJPEG stream over HTTP (Basic authentication with ServerPassword).
    bool ServerMode() const { return serverMode_; }
    void setServerMode(bool on);
    int ServerPort() const { return serverPort_; }
    void setServerPort(int port);
    QString ServerPassword() const { return serverPassword_; }
    void setServerPassword(const QString &password);
    int ServerQuality() const { return serverQuality_; }
    void setServerQuality(int quality);
    bool isServing() const;  // the server is listening

signals:
    // The latest frame changed; at most at the display rate (25 a second), never queued up.
    void OnNewFrame();
    // A capture ended without being asked (disk full, write error, source lost); the file
    // is complete. IsCapturing is false from here on.
    void OnCaptureEnd(vc::CaptureEndReason reason, const QString &message);
    void signalLost();
    void signalRestored();
    // A recording file was closed complete (stopped, switched, split or ended by a failure):
    // from now on it may be copied or sent.
    void fileCompleted(const QString &file);
    // A new display picture (setDisplaySize) is ready.
    void displayFrameReady();

private:
    void applyServer();
    void reapWorkers();
    const CaptureDevice *chosenVideoDevice() const;
    const CaptureDevice *chosenAudioDevice() const;

    QString profileFolder_;
    CaptureDeviceList devices_;
    int videoDeviceIndex_ = -1, videoInputIndex_ = 0, audioDeviceIndex_ = -1, audioInputIndex_ = -1;
    int videoCodecIndex_ = 0, audioCodecIndex_ = -1;
    bool captureAudio_ = false;
    int encoderQuality_ = 75;
    int preSeconds_ = 3;
    bool preview_ = false, previewScale_ = false, previewAudio_ = false;
    QSize requestedSize_{640, 480};
    QString capFilename_;  // the name set last
    QString workerFile_;   // the file the worker writes or will write (paused or running)
    bool capturing_ = false;
    bool running_ = false;
    int captureId_ = 0;       // tells a late end report of an earlier capture apart
    int fileGeneration_ = 0;  // which file GetCapFileSize reports
    int workerSerial_ = 0;    // tells reports of a disconnected worker apart
    std::array<TextOverlay, 10> overlays_{};
    std::array<QRect, 10> masks_{};
    CaptureEndReason lastEndReason_ = CaptureEndReason::None;
    QString lastError_;
    bool serverMode_ = false;
    int serverPort_ = 0;
    QString serverPassword_;
    int serverQuality_ = 100;
    std::shared_ptr<LiveStreamServer> server_;

    std::shared_ptr<CameraShared> shared_;   // what the worker publishes; outlives both
    std::shared_ptr<CaptureWorker> worker_;  // null while disconnected
    std::vector<std::shared_ptr<CaptureWorker>> retired_;  // disconnected, still closing files
    std::unique_ptr<CachedScaler> frameScaler_;  // GetFrameAsHBITMAP, main thread
    std::unique_ptr<JpegEncoder> stillJpeg_;     // SaveFrameJPG, main thread
};

}  // namespace vc
