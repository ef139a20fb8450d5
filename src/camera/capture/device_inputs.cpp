#include "camera/capture/device_inputs.h"

#include <dlfcn.h>
#include <mutex>

extern "C" {
#include <libavdevice/version_major.h>
#include <libavutil/macros.h>
}

namespace vc {

namespace {

// The major version the station was built against: another one may lay its structures out
// differently.
constexpr const char *kLibrary = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);

struct Loaded {
    bool ok = false;
    QString error;
};

Loaded load() {
    // Kept for the life of the process: FFmpeg's list of inputs points into it.
    void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {false, QStringLiteral("FFmpeg's device inputs (%1) could not be loaded: %2")
                           .arg(QLatin1String(kLibrary), QString::fromLocal8Bit(dlerror()))};
    using RegisterAll = void (*)();
    const auto registerAll = reinterpret_cast<RegisterAll>(dlsym(library, "avdevice_register_all"));
    if (!registerAll)
        return {false, QStringLiteral("%1 has no avdevice_register_all").arg(QLatin1String(kLibrary))};
    registerAll();
    return {true, {}};
}

}  // namespace

bool loadDeviceInputs(QString *error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok;
}

}  // namespace vc
