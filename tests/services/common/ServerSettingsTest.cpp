/*
 * Checks how ServerSettings combines its defaults, a TOML file and command-line flags, and how it
 * words a refusal. A helper writes the file, parses a command line with CLI11 and then finishes
 * the settings, turning any error into text. Tests of accepted input expect empty text and read
 * the settings afterwards, while a table of refused input looks for part of a message. Each test
 * has a temporary directory of its own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/common/ServerSettings.h"

namespace bs {
namespace {

// The server's settings as its command line and a config file of the test's own give them.
class ServerSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // A modifiable string, because mkdtemp replaces the X's in place; dir takes the finished
        // name only after that.
        std::string pattern = (std::filesystem::temp_directory_path() / "bs-server-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Parses the flags of a subcommand, with --config pointing at a file of this text, and
    // finishes; what Finish throws is its message.
    std::string Run(const std::string& toml, std::vector<std::string> flags) {
        const std::filesystem::path file = dir / "server.toml";
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before anything reads it.
        std::ofstream(file) << toml;
        CLI::App app("server");
        CLI::App* backend = app.add_subcommand("backend");
        settings.AddOptions(*backend);
        std::vector<std::string> args{"server",      "backend",    "--config",
                                      file.string(), "--data-dir", dir.string()};
        args.insert(args.end(), flags.begin(), flags.end());
        // Holds pointers into the strings of args, so args must not change from here on.
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        // Errors from parsing and from Finish are returned alike, so a test case needn't say which
        // of the two steps refuses it.
        try {
            app.parse(static_cast<int>(argv.size()), argv.data());
            settings.Finish(*backend);
        } catch (const CLI::ParseError& e) {
            return e.what();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // Empty text means that the settings were accepted.
        return {};
    }

    std::filesystem::path dir;
    ServerSettings settings;
};

TEST_F(ServerSettingsTest, TheFileSetsEachKindOfSettingAndAFlagWins) {
    // dev stands before the first section, since in TOML a key after [backend] would belong to
    // that section.
    const std::string toml =
        "dev = true\n"
        "[backend]\nport = 9100\nhost = \"0.0.0.0\"\nmax_body_bytes = 2048\n"
        "[storage]\nkind = \"postgres\"\npostgres_pool = 4\n"
        "[rooms]\nmax_clients = 100\n";
    ASSERT_EQ(Run(toml, {}), "");
    EXPECT_TRUE(settings.dev);
    EXPECT_EQ(settings.backendPort, 9100);
    EXPECT_EQ(settings.backendHost, "0.0.0.0");
    EXPECT_EQ(settings.maxBodyBytes, 2048);
    EXPECT_EQ(settings.storage.kind, "postgres");
    EXPECT_EQ(settings.storage.postgresPool, 4);
    EXPECT_EQ(settings.roomsMaxClients, 100);

    // Starts again from the defaults, so that values left from the first run can't pass for
    // results of the second.
    settings = ServerSettings{};
    ASSERT_EQ(
        Run(toml, {"--backend-port", "9200", "--storage-postgres-pool", "8", "--rooms-max-clients", "50"}),
        "");
    // The flag's 9200 wins over the file's 9100, and likewise 8 over 4 and 50 over 100 below.
    EXPECT_EQ(settings.backendPort, 9200);
    EXPECT_EQ(settings.storage.postgresPool, 8);
    EXPECT_EQ(settings.roomsMaxClients, 50);
    EXPECT_EQ(settings.backendHost, "0.0.0.0");  // no flag: the file's
    EXPECT_EQ(settings.storage.kind, "postgres");
    EXPECT_EQ(settings.roomsPeerTimeoutMs, 5000);  // neither: the default
}

TEST_F(ServerSettingsTest, ValuesThatConvertWithoutLossAreTaken) {
    // An integer 1 serves as true, and 9100.0 as an integer because it has no fraction. Its
    // counterpart, 9100.5, is among the refused values.
    ASSERT_EQ(Run("dev = 1\n[backend]\nport = 9100.0\n", {}), "");
    EXPECT_TRUE(settings.dev);
    EXPECT_EQ(settings.backendPort, 9100);
}

// The message is only a part of the expected text, so a case can leave out the file's path or the
// line number.
struct Refused {
    const char* toml;
    std::vector<std::string> flags;
    const char* message;
};

// Adds the parameter to the ordinary fixture, so the refused cases use the same Run and directory.
class ServerSettingsRefusedTest : public ServerSettingsTest, public testing::WithParamInterface<Refused> {};

TEST_P(ServerSettingsRefusedTest, WithAMessageNamingTheSetting) {
    const std::string message = Run(GetParam().toml, GetParam().flags);
    // Input that is wrongly accepted fails here too: Run then returns empty text, in which no
    // message is found.
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSettingsRefusedTest,
    testing::Values(
        Refused{"[backend]\n\nport = \"high\"\n", {}, "server.toml, line 3: backend.port must be an integer"},
        Refused{"[backend]\nport = 9100.5\n", {}, "line 2: backend.port must be an integer"},
        Refused{"[backend]\nport = 99999999999\n", {}, "backend.port must be a 32-bit integer"},
        Refused{"dev = \"yes\"\n", {}, "line 1: dev must be true or false"},
        Refused{"[storage]\nkind = 3\n", {}, "storage.kind must be a string"},
        Refused{"[backend\n", {}, "malformed settings file"},
        Refused{"",
                {"--rooms-max-clients", "5000"},
                "rooms.max_clients (--rooms-max-clients) must be between 1 and 4095, not 5000"},
        Refused{"[backend]\nmax_body_bytes = 10\n",
                {},
                "backend.max_body_bytes (--backend-max-body-bytes) must be at least 1024, not 10"},
        Refused{"", {"--rooms-shard-priority", "100"}, "rooms.shard_priority must be from 0 (normal) to 99"},
        Refused{"[backend]\ntls_cert = \"a.pem\"\n",
                {},
                "backend.tls_cert and backend.tls_key must be set together"},
        Refused{"", {"--backend-max-connections", "99999999999999999999"}, "--backend-max-connections"}));

// Registers the options on the app itself and not on a subcommand. Parsing happens outside the try
// block, so it must accept the path; the error is expected from Finish.
TEST_F(ServerSettingsTest, AConfigFileThatCannotBeReadIsNamed) {
    CLI::App app("server");
    settings.AddOptions(app);
    const std::vector<const char*> argv{"server", "--config", "/nonexistent/server.toml"};
    app.parse(static_cast<int>(argv.size()), argv.data());
    try {
        settings.Finish(app);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/server.toml"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace bs
