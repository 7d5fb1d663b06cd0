#include <vector>

#include "service/ServiceFixture.h"
#include "service/signin/AuthManager.h"

namespace tovri {
namespace {

class AuthManagerTest : public test::ServiceFixture {
public:
    AuthManagerTest() {
        auth.signOut();
        auth.saveClientID("123");
    }

    // What the next start of the program finds.
    [[nodiscard]] AuthManager restarted() { return {credentials, web, loop, ServiceHosts{}}; }
};

TEST_F(AuthManagerTest, takesTheTokenOfTheRedirectAsItStands) {
    struct Case {
        const char* redirect = nullptr;
        std::optional<std::string> token;
    };

    const Case cases[] = {
        {"tovri-putio://callback#access_token=abc&token_type=bearer", "abc"},
        {"tovri-putio://callback#token_type=bearer&&access_token=x%3Dy", "x%3Dy"},
        {"tovri-putio://callback#access_token=a=b", "a=b"},
        {"tovri-putio://callback#access_token=&access_token=later", "later"},
        {"tovri-putio://callback#access_token=", std::nullopt},
        {"tovri-putio://callback#ACCESS_TOKEN=abc", std::nullopt},
        {"tovri-putio://callback#error=access_denied", std::nullopt},
        {"tovri-putio://callback?access_token=abc", std::nullopt},  // in the query
        {"tovri-putio://callback#access_token=a\r\nX-Header: b", std::nullopt},
        {"tovri-putio://callback#", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect);
        auth.signOut();
        web.answer = c.redirect;
        const Result<void> signedIn = run(auth.signIn(never()));
        EXPECT_EQ(auth.token(), c.token);
        EXPECT_EQ(signedIn.has_value(), c.token.has_value());
        if (!signedIn) EXPECT_EQ(signedIn.error().description, "No access token received from put.io.");

        auth.signOut();
        EXPECT_EQ(auth.handleCallback(c.redirect), c.token.has_value());
        EXPECT_EQ(auth.token(), c.token);
        EXPECT_EQ(restarted().token(), c.token);
        EXPECT_EQ(restarted().isAuthenticated(), c.token.has_value());
    }
}

TEST_F(AuthManagerTest, asksForTheClientThatTheUserRegistered) {
    auth.saveClientID(" \t12&3\r\n");
    EXPECT_EQ(restarted().clientID(), "12&3");
    web.answer = failure({ErrorCase::transport, "The page could not be opened."});
    const Result<void> failed = run(auth.signIn(never()));
    EXPECT_EQ(failed.error().description, "The page could not be opened.");
    EXPECT_EQ(web.schemes.front(), "tovri-putio");
    EXPECT_EQ(web.urls.front(),
              "https://api.put.io/v2/oauth2/authenticate?client_id=12%263&response_type=token&"
              "redirect_uri=tovri-putio://callback");
}

TEST_F(AuthManagerTest, aFailedSignInChangesNothing) {
    EXPECT_TRUE(auth.signInWithToken("old"));
    web.answer = std::nullopt;
    EXPECT_EQ(run(auth.signIn(never())).error().description, "Authentication was cancelled.");

    std::stop_source stop;
    const auto stopped = start(auth.signIn(stop.get_token()));
    stop.request_stop();
    loop.runUntilIdle();
    ASSERT_TRUE(stopped->has_value());
    EXPECT_TRUE((*stopped)->error().isCancellation());
    loop.advance(std::chrono::minutes(1));

    for (const char* unusable : {"7316", "", " \n"}) {
        auth.saveClientID(unusable);
        EXPECT_TRUE(auth.needsClientID());
        const std::size_t pages = web.urls.size();
        EXPECT_EQ(run(auth.signIn(never())).error().code, ErrorCase::noClientID);
        EXPECT_EQ(web.urls.size(), pages);
    }
    for (const char* unusable : {"", " \n", "a b", "a\nb", "caf\xC3\xA9"})
        EXPECT_FALSE(auth.signInWithToken(unusable)) << unusable;
    EXPECT_EQ(auth.token(), "old");
    EXPECT_EQ(restarted().token(), "old");
}

TEST_F(AuthManagerTest, tellsObserversOfRealChangesOnly) {
    std::vector<std::pair<AuthManager::Change, bool>> told;
    const Subscription subscription = auth.onChange(
        [&](AuthManager::Change change) { told.emplace_back(change, credentials.values.contains("accessToken")); });
    using enum AuthManager::Change;

    EXPECT_TRUE(auth.signInWithToken(" new\n"));
    EXPECT_TRUE(auth.signInWithToken("newer"));  // still signed in
    auth.saveClientID("123 ");                   // the same
    auth.saveClientID("456");
    auth.signOut();
    auth.signOut();
    const std::vector<std::pair<AuthManager::Change, bool>> expected{
        {isAuthenticated, true}, {token, true}, {clientID, true}, {isAuthenticated, false}};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(restarted().clientID(), "456");
    EXPECT_FALSE(restarted().isAuthenticated());
}

// Another process may have signed in meanwhile.
TEST_F(AuthManagerTest, aRefusedTokenGivesWayToTheOneThatIsStoredByNow) {
    answerWith(401, "");
    EXPECT_TRUE(auth.signInWithToken("old"));
    credentials.values["accessToken"] = "newer";
    EXPECT_FALSE(run(api.listFiles(rootFolderID, never())));
    EXPECT_EQ(auth.token(), "newer");
    EXPECT_EQ(credentials.values.at("accessToken"), "newer");
    EXPECT_FALSE(auth.wasRefused());

    EXPECT_FALSE(run(api.listFiles(rootFolderID, never())));
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_TRUE(auth.wasRefused());
    EXPECT_FALSE(credentials.values.contains("accessToken"));
    EXPECT_TRUE(auth.signInWithToken("good"));
    auth.signOut();
    EXPECT_FALSE(auth.wasRefused());
}

TEST_F(AuthManagerTest, startsFromWhatTheStoreHolds) {
    credentials.values = {{"accessToken", "\xFF"}};  // not text: as if absent
    EXPECT_FALSE(restarted().isAuthenticated());
    EXPECT_EQ(restarted().clientID(), "7316");
    credentials.values = {{"accessToken", "a\r\nX-Header: b"}};  // it would add a header
    EXPECT_FALSE(restarted().isAuthenticated());
    credentials.values = {{"accessToken", " abc\n"}};
    EXPECT_EQ(restarted().token(), "abc");
    credentials.values.clear();
    credentials.values = {{"clientID", ""}};
    EXPECT_EQ(restarted().clientID(), "");
}

TEST(ServiceHosts, areReplacedByOriginsOnly) {
    struct Case {
        const char* value;
        const char* origin;  // null: refused
    };

    const Case cases[] = {
        {"", "https://api.put.io"},
        {"HTTPS://Example.com", "https://example.com"},
        {"https://example.com:8443/", "https://example.com:8443"},
        {"http://localhost:8080", "http://localhost:8080"},
        {"http://127.8.0.1:1", "http://127.8.0.1:1"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://example.com", nullptr},
        {"http://127.example.com", nullptr},
        {"http://127.0.0.1.example.com", nullptr},
        {"http://127.0.0.0.1", nullptr},
        {"http://1127.0.0.1", nullptr},
        {"http://localhost@example.com", nullptr},
        {"https://user:password@example.com", nullptr},
        {"https://example.com/v2", nullptr},
        {"https://example.com?q", nullptr},
        {"https://example.com:0", nullptr},
        {"https://example.com:65536", nullptr},
        {"https://example.com:", nullptr},
        {"https://", nullptr},
        {"https://:80", nullptr},
        {"https://exa mple.com", nullptr},
        {"https://example.com\r\n", nullptr},
        {"https://[::1", nullptr},
        {"ftp://example.com", nullptr},
        {"example.com", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Result<ServiceHosts> hosts = serviceHosts({.api = c.value, .upload = {}, .web = {}});
        EXPECT_EQ(hosts.has_value(), c.origin != nullptr);
        if (hosts && c.origin)
            EXPECT_EQ(hosts->api, c.origin);
        else if (!hosts)
            EXPECT_TRUE(hosts.error().description.starts_with("TOVRI_API_URL must ")) << hosts.error().description;
    }
    const Result<ServiceHosts> all =
        serviceHosts({.api = {}, .upload = "https://up.example", .web = "https://w.example"});
    EXPECT_EQ(all, (ServiceHosts{"https://api.put.io", "https://up.example", "https://w.example"}));
}

}  // namespace
}  // namespace tovri
