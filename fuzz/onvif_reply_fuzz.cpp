// What an ONVIF camera (or anything on the network pretending to be one) answers: SOAP
// replies to discovery probes and service requests, read into the element tree and through
// every reader of the client. A reply is an answer, a fault or malformed, never half read;
// the readers give empty results rather than guesses.
#include "fuzz_input.h"
#include "net/onvif_answers.h"
#include "net/onvif_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const vc::SoapReply reply = vc::parseSoapReply(vc::fuzz::bytesOf(data, size));
    if (reply.kind == vc::SoapReply::Kind::Malformed) {
        vc::fuzz::require(!reply.problem.isEmpty(), "a malformed reply without a reason");
        vc::fuzz::require(reply.body.children.isEmpty(), "a malformed reply kept a body");
        return 0;
    }
    vc::fuzz::require(reply.body.name == QLatin1String("Body"), "an answer without its body");
    const QString relatesTo = reply.header.textOf(QStringLiteral("RelatesTo"));
    for (const vc::DiscoveredCamera &camera : vc::probeMatches(reply, relatesTo))
        vc::fuzz::require(!camera.address().isEmpty(), "a discovered camera without an address");
    (void)vc::deviceClock(reply);
    (void)vc::mediaServiceUrl(reply);
    (void)vc::deviceMakerModel(reply);
    const QList<vc::MediaProfile> profiles = vc::mediaProfiles(reply);
    const vc::StreamChoice choice = vc::chooseStreams(profiles);
    vc::fuzz::require(choice.main < qsizetype(profiles.size()) && choice.sub < qsizetype(profiles.size()) &&
                          (profiles.isEmpty() || choice.main >= 0) && (choice.sub < 0 || choice.sub != choice.main),
                      "a stream choice outside the profiles");
    for (const vc::MediaProfile &p : profiles) vc::fuzz::require(!p.token.isEmpty(), "a profile without a token");
    (void)vc::streamUri(reply);
    return 0;
}
