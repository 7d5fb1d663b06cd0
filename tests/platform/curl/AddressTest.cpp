#include <gtest/gtest.h>

#include "platform/curl/answers/Address.h"

namespace tovri {

TEST(Address, isEncryptedOrOfThisMachine) {
    struct Case {
        const char* url;
        bool isAllowed;
    };

    const Case cases[] = {
        {"https://api.put.io/v2/files/list?parent_id=0", true},
        {"HTTPS://API.PUT.IO/", true},
        {"http://localhost:8080/v2", true},
        {"http://127.0.0.1/", true},
        {"http://127.8.9.10:1/", true},
        {"http://[::1]:80/", true},
        {"http://api.put.io/", false},
        {"http://127.0.0.1.example.com/", false},  // a name that only looks like the address
        {"http://localhost.example.com/", false},
        {"http://localhost@example.com/", false},  // a user name
        {"http://128.0.0.1/", false},
        {"http://[::2]/", false},
        {"ftp://localhost/", false},
        {"file:///etc/passwd", false},
        {"api.put.io/v2", false},
        {"https://h/\r\nX-Header: 1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const Result<Address> address = Address::parse(c.url);
        EXPECT_EQ(address.has_value(), c.isAllowed);
        if (!address) EXPECT_EQ(address.error().code, ErrorCase::invalidURL);
    }
}

TEST(Address, redirectsNeverLoseTheEncryption) {
    struct Case {
        const char* from = "";
        const char* location = "";
        const char* to = "";  // empty: refused
        bool keepsOrigin = false;
    };

    const Case cases[] = {
        {"https://a.example/x/y?q=1", "z", "https://a.example/x/z", true},
        {"https://a.example/x", "/a b", "https://a.example/a%20b", true},
        {"https://a.example/x", "https://a.example:443/y", "https://a.example/y", true},
        {"https://a.example/x", "//b.example/y", "https://b.example/y"},
        {"https://a.example/x", "https://a.example:444/y", "https://a.example:444/y"},
        {"https://a.example/x", "http://127.0.0.1/y", ""},  // this machine is no excuse
        {"https://a.example/x", "http://a.example/y", ""},
        {"https://a.example/x", "file:///etc/passwd", ""},
        {"https://a.example/x", "https://me:secret@b.example/y", "https://b.example/y"},
        {"https://a.example/x", "//me@a.example/y", "https://a.example/y", true},
        {"https://me:secret@a.example/x", "/y", "https://a.example/y", true},
        {"http://localhost/x", "https://a.example/y", "https://a.example/y"},
        {"http://localhost/x", "http://a.example/y", ""},
        {"http://localhost/x", "http://localhost:81/y", "http://localhost:81/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const Address from = *Address::parse(c.from);
        const Result<Address> to = from.redirected(c.location);
        EXPECT_EQ(to ? to->url : "", c.to);
        if (to) EXPECT_EQ(to->hasOriginOf(from), c.keepsOrigin);
    }
}

}  // namespace tovri
