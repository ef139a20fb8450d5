#pragma once
// The station's files are its own: recordings, stills, camera passwords (sources.lst), the
// event database and the hand-over caches are readable by the station's user alone.
// Every file and folder the process creates from here on is made 0600 / 0700, whatever
// umask it was started with.
namespace vc {

void keepNewFilesPrivate();

}  // namespace vc
