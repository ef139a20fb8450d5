// The event browser's recording reader: a file of any bytes opens or is refused with a
// reason, and an opened one gives its frames and seeks without reading past its end.
#include <QCoreApplication>

#include "fuzz_input.h"
#include "viewer/clip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static vc::fuzz::ScratchFile scratch;
    vc::ClipFile clip;
    QString error;
    if (!clip.open(scratch.write(data, size), &error)) {
        vc::fuzz::require(!error.isEmpty(), "a refused file has no reason");
        return 0;
    }
    vc::ClipFrame frame;
    for (int i = 0; i < 8 && clip.next(&frame); ++i) {}
    (void)clip.seek(clip.durationMs() / 2, &frame);
    return 0;
}
