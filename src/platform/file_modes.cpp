#include "platform/file_modes.h"

#include <sys/stat.h>

namespace vc {

// The process-wide mask covers every writer at once, FFmpeg's file output and SQLite's
// journals included, which per-file permission calls would miss.
void keepNewFilesPrivate() { ::umask(077); }

}  // namespace vc
