#include "core/service_address.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(ServiceAddress, AcceptsHttpOriginsAndNormalisesThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        {"http://127.0.0.1:8787/", "http://127.0.0.1:8787"},
        {"HTTPS://Service.Example.TEST", "https://service.example.test"},
        {"HtTp://localhost:1/", "http://localhost:1"},
        {"https://a-b.c1.example:65535", "https://a-b.c1.example:65535"},
        {"http://localhost:08787", "http://localhost:8787"},
        {"http://example.test:80", "http://example.test"},
        {"https://example.test:443/", "https://example.test"},
        {"http://example.test:443", "http://example.test:443"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://[2001:DB8::1]/", "http://[2001:db8::1]"},
        {"http://[::ffff:192.0.2.1]:8080", "http://[::ffff:192.0.2.1]:8080"},
        {"http://[1:2:3:4:5:6:7:8]", "http://[1:2:3:4:5:6:7:8]"},
        {"http://[::]", "http://[::]"},
        {"http://10.0.0.255", "http://10.0.0.255"},
        {"http://intranet", "http://intranet"},
    };
    for (const auto& [input, expected] : cases) {
        const auto origin = normalise_service_origin(input);
        ASSERT_TRUE(origin.ok()) << input << ": " << origin.error();
        EXPECT_EQ(*origin, expected) << input;
    }
}

TEST(ServiceAddress, RefusesAnythingButAnOrigin) {
    const std::string refused[] = {
        "",
        "ftp://x",
        "javascript://x",
        "file:///etc/passwd",
        "127.0.0.1:8787",
        "//127.0.0.1:8787",
        "http:/host",
        "http:host",
        "http://",
        "http:///",
        "http://:8787",
        "http://host:",
        "http://host:0",
        "http://host:65536",
        "http://host:123456",
        "http://host:-1",
        "http://host:+80",
        "http://host:8a",
        "http://host/api",
        "http://host//",
        "http://host:8787/x",
        "http://host?x=1",
        "http://host/?x=1",
        "http://host#top",
        "http://host\\x",
        "http://user@host",
        "http://user:secret@host:8787",
        " http://host",
        "http://host ",
        "http:// host",
        "http://ho st",
        "http://host\n",
        "http://ho\tst",
        std::string("http://ho\0st", 12),
        "http://ho\x7fst",
        "https://\xe4\xbe\x8b\xe5\xad\x90.cn",
        "http://ex_ample.test",
        "http://-a.test",
        "http://a-.test",
        "http://a..b",
        "http://.a",
        "http://a.",
        "http://256.1.1.1",
        "http://1.2.3",
        "http://01.2.3.4",
        "http://::1",
        "http://::1:80",
        "http://[::1",
        "http://[::1]x",
        "http://[::1]:",
        "http://[]",
        "http://[1:2:3:4:5:6:7:8:9]",
        "http://[1:2:3:4:5:6:7]",
        "http://[1::2::3]",
        "http://[12345::1]",
        "http://[::g]",
        "http://[fe80::1%25eth0]",
        "http://[::1.2.3]",
    };
    for (const auto& input : refused) EXPECT_FALSE(normalise_service_origin(input).ok()) << input;
}

TEST(ServiceAddress, FlagThenEnvironmentThenBuildDefault) {
    using Args = std::vector<std::string_view>;
    const std::string_view fallback = "http://127.0.0.1:8787";
    struct Case {
        Args args;
        std::optional<std::string_view> env;
        const char* origin;
        const char* source;
    } cases[] = {
        {{}, std::nullopt, "http://127.0.0.1:8787", "the build default"},
        {{"--automation"}, "http://10.0.0.2:9/", "http://10.0.0.2:9", "LUMORA_SERVICE"},
        {{"--service", "HTTP://a.test:1"}, "http://b.test:2", "http://a.test:1", "--service"},
        {{"--automation", "--service=http://a.test:1/"}, "http://b.test:2", "http://a.test:1", "--service"},
        {{"--service", "http://a.test:1", "--service=http://c.test:3"},
         std::nullopt,
         "http://c.test:3",
         "--service"},
    };
    for (const auto& c : cases) {
        const auto chosen = choose_service_address(c.args, c.env, fallback);
        ASSERT_TRUE(chosen.ok()) << chosen.error();
        EXPECT_EQ(chosen->origin, c.origin);
        EXPECT_EQ(chosen->source, c.source);
    }
}

TEST(ServiceAddress, RefusalNamesTheValueAndWhereItCameFrom) {
    using Args = std::vector<std::string_view>;
    const std::string_view fallback = "http://127.0.0.1:8787";
    struct Case {
        Args args;
        std::optional<std::string_view> env;
        std::string message_start;
    } cases[] = {
        {{"--service", "ftp://x"},
         std::nullopt,
         R"(the service address "ftp://x" (from --service) is not an http or https origin)"},
        // A bad flag is an error even when the environment holds a good address.
        {{"--service=http://a.test/api"},
         "http://b.test",
         R"(the service address "http://a.test/api" (from --service) is not an http or https origin)"},
        {{}, "http://a.test:99999", R"(the service address "http://a.test:99999" (from LUMORA_SERVICE))"},
        {{}, "", R"(the service address "" (from LUMORA_SERVICE))"},
        {{"--service="}, std::nullopt, R"(the service address "" (from --service))"},
        // Control characters are shown escaped, so the message stays on one line.
        {{}, "http://a.test\n", R"(the service address "http://a.test\n" (from LUMORA_SERVICE))"},
        {{"--service"}, "http://b.test", "--service needs an address"},
    };
    for (const auto& c : cases) {
        const auto chosen = choose_service_address(c.args, c.env, fallback);
        ASSERT_FALSE(chosen.ok()) << c.message_start;
        EXPECT_EQ(chosen.error().rfind(c.message_start, 0), 0u) << chosen.error();
        EXPECT_EQ(chosen.error().find('\n'), std::string::npos) << chosen.error();
    }
    const auto bad_default = choose_service_address({}, std::nullopt, "http://a.test/x");
    ASSERT_FALSE(bad_default.ok());
    EXPECT_NE(bad_default.error().find("(from the build default)"), std::string::npos) << bad_default.error();
}

}  // namespace
}  // namespace lumora
