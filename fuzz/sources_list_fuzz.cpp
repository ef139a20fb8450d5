// sources.lst: the file read as the device scan and the camera page read it. Every entry a
// reader finds has a name and a URL; the credentials split from a URL and joined again
// give an address that splits the same way.
#include "camera/capture/device_list.h"
#include "camera/sources_file.h"
#include "fuzz_input.h"
#include "settings/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static vc::fuzz::ScratchFile scratch;
    vc::SourcesFile file(scratch.write(data, size));
    if (!file.load()) return 0;
    for (const vc::SourceEntry &entry : file.entries()) {
        (void)vc::sourceKindOfUrl(entry.url);
        const vc::UrlParts parts = vc::splitUrlCredentials(entry.url);
        const QString joined = vc::joinUrlCredentials(parts.address, parts.user, parts.password);
        const vc::UrlParts again = vc::splitUrlCredentials(joined);
        vc::fuzz::require(again.address == parts.address, "address changed by join and split");
        if (!parts.user.isEmpty()) {
            vc::fuzz::require(again.user == parts.user && again.password == parts.password,
                              "credentials changed by join and split");
        }
    }
    (void)vc::parseSourcesList(vc::decodeStoredText(vc::fuzz::bytesOf(data, size)));
    return 0;
}
