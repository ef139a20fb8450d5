// The web console's own readings of what a browser sent: the request path made safe to
// match, the redirect port's Location built from a request head, a form body decoded.
#include "fuzz_input.h"
#include "web/server_listener.h"
#include "web/server_route.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray received = vc::fuzz::bytesOf(data, size);

    const QString path = vc::checkedWebPath(received);
    if (!path.isEmpty()) {
        vc::fuzz::require(path.startsWith(u'/'), "a checked path is not absolute");
        for (const QString &segment : path.split(u'/').mid(1))
            vc::fuzz::require(segment != QLatin1String("..") && segment != QLatin1String("."),
                              "a checked path holds a dot segment");
        vc::fuzz::require(!path.contains(QLatin1String("//")) && !path.contains(u'\\'),
                          "a checked path holds an empty segment or a backslash");
        for (const QChar c : path) vc::fuzz::require(c.unicode() >= 0x20 && c.unicode() != 0x7f, "a control character passed");
    }

    const QByteArray location = vc::redirectTarget(received, 8443, QStringLiteral("127.0.0.1"));
    vc::fuzz::require(location.startsWith("https://"), "a redirect leads elsewhere than https");
    vc::fuzz::require(!location.contains('\r') && !location.contains('\n') && !location.contains(' '),
                      "a redirect's Location could end its header");
    vc::fuzz::require(!location.contains(".."), "a redirect keeps a dot segment");

    vc::WebRequest request;
    request.body = received;
    (void)request.form().queryItems();
    return 0;
}
