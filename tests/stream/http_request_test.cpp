// Reading request heads and checking Basic authentication.
#include <gtest/gtest.h>

#include "camera/stream/http_request.h"

namespace vc {
namespace {

// Each case is parsed into a fresh head, and only Complete cases check the path, from which the
// query is dropped. Bare LF endings are accepted. A head with no blank line yet is Incomplete. A
// missing version, a path without a leading '/', or a header without a colon is Invalid. A
// 9000-byte header is TooLarge whether or not the head has ended.
TEST(HttpRequest, HeadParsingTable) {
    struct Case {
        QByteArray bytes;
        HeadStatus status;
        QByteArray path;
    };
    const Case cases[] = {
        {"GET /snapshot.jpg?t=1 HTTP/1.1\r\nHost: x\r\n\r\n", HeadStatus::Complete, "/snapshot.jpg"},
        {"GET / HTTP/1.0\n\n", HeadStatus::Complete, "/"},
        {"GET / HTTP/1.1\r\nHost: x\r\n", HeadStatus::Incomplete, ""},
        {"", HeadStatus::Incomplete, ""},
        {"\r\n\r\n", HeadStatus::Invalid, ""},
        {QByteArray("\x16\x03\x01\x02\x00 \xff\xfe\r\n\r\n", 12), HeadStatus::Invalid, ""},
        {"GET /\r\n\r\n", HeadStatus::Invalid, ""},
        {"GET snapshot.jpg HTTP/1.1\r\n\r\n", HeadStatus::Invalid, ""},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", HeadStatus::Invalid, ""},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a'), HeadStatus::TooLarge, ""},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", HeadStatus::TooLarge, ""},
    };
    for (const Case &c : cases) {
        HttpRequestHead head;
        EXPECT_EQ(parseRequestHead(c.bytes, head), c.status) << c.bytes.left(40).toStdString();
        if (c.status == HeadStatus::Complete) {
            EXPECT_EQ(head.path(), c.path);
        }
    }
    HttpRequestHead head;
    // The header name matches regardless of case, and the spaces around the value are trimmed.
    ASSERT_EQ(parseRequestHead("GET / HTTP/1.1\r\nauthorization:  Basic abc \r\n\r\n", head), HeadStatus::Complete);
    EXPECT_EQ(head.header("Authorization"), "Basic abc");
}

// The scheme word may be in lower case and followed by extra spaces. The user name is ignored, and
// everything after the first ':' is compared with the password, so "a:b:s3cret" yields "b:s3cret".
TEST(HttpRequest, BasicAuthenticationTable) {
    struct Case {
        QByteArray header;
        QByteArray password;
        bool admitted;
    };
    const QByteArray good = "Basic " + QByteArray("viewer:s3cret").toBase64();
    const Case cases[] = {
        {good, "s3cret", true},
        {"basic  " + QByteArray(":s3cret").toBase64(), "s3cret", true},  // user name not checked
        {"Basic " + QByteArray("a:b:s3cret").toBase64(), "b:s3cret", true},  // password may hold ':'
        {"Basic " + QByteArray("viewer:s3cre").toBase64(), "s3cret", false},
        {"Basic " + QByteArray("viewer:s3cretX").toBase64(), "s3cret", false},
        {"Basic " + QByteArray("s3cret").toBase64(), "s3cret", false},  // no user:password form
        {"Bearer s3cret", "s3cret", false},
        {"Basic !!not-base64!!", "s3cret", false},
        {"", "s3cret", false},
        {"Basic " + QByteArray(":").toBase64(), "", false},  // an empty password admits nobody
    };
    for (const Case &c : cases)
        EXPECT_EQ(basicAuthMatches(c.header, c.password), c.admitted) << c.header.toStdString();
}

}  // namespace
}  // namespace vc
