// The live stream's request head and its Basic authentication, from bytes a peer sent.
#include "camera/stream/http_request.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray received = vc::fuzz::bytesOf(data, size);
    vc::HttpRequestHead head;
    const vc::HeadStatus status = vc::parseRequestHead(received, head);
    // Only a complete head is asked for its path and Authorization header.
    if (status == vc::HeadStatus::Complete) {
        (void)head.path();
        // With an empty password expected, no Authorization value may match.
        vc::fuzz::require(!vc::basicAuthMatches(head.header("Authorization"), QByteArray()),
                          "an empty password admitted someone");
        (void)vc::basicAuthMatches(head.header("Authorization"), "1234");
    }
    // An empty input must never parse as a complete head.
    vc::fuzz::require(status != vc::HeadStatus::Complete || received.size() > 0,
                      "an empty request is complete");
    (void)vc::basicAuthMatches(received, "1234");
    return 0;
}
