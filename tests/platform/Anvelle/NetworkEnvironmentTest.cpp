/*
 * Checks how the network environment is read from a JSON file under the product root and what
 * lookups give when an entry or the whole file is unusable. The configuration comes from one
 * process-wide instance, so each test points the product root at a new directory and then asks
 * that instance again. Because it outlives the tests, they also depend on it noticing files that
 * appear or change. A lookup that finds nothing returns empty text and not an error.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "support/TempProductRoot.h"

namespace fs = std::filesystem;

TEST(NetworkEnvironment, ReadsServicesFromTheFileUnderTheProductRoot) {
    TempProductRoot tempRoot;
    const fs::path root = tempRoot.Path();
    // Asking before the file exists matters: the later call has to find the new file, so the
    // earlier absence must not be remembered for good.
    EXPECT_EQ(NetworkEnvironment::Inst().GetConfig().GetHost(5, 1), "");  // no file yet

    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "NetworkEnvironment.json") << R"({
      "services": [
        {"service": 5, "platform": 1, "host": "id.example.org", "clientId": "station", "clientSecret": "s3"},
        {"service": 3, "platform": 0, "host": "127.0.0.1:8080", "scheme": "http"}
      ],
      "dummyPasswords": {"9": "WMX2:abc"},
      "domains": {"2": "example.org"}
    })";
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    EXPECT_EQ(config.GetHost(5, 1), "id.example.org");
    // Service and platform are looked up as a pair, so service 5 on platform 0 has no host
    // although platform 1 has one.
    EXPECT_EQ(config.GetHost(5, 0), "");
    // The entry names no scheme, and https is the default; the other entry sets http itself.
    EXPECT_EQ(config.GetScheme(5, 1), "https");
    EXPECT_EQ(config.GetScheme(3, 0), "http");
    EXPECT_EQ(config.GetClientId(5, 1), "station");
    EXPECT_EQ(config.GetClientSecret(5, 1), "s3");
    EXPECT_EQ(config.GetDummyPassword(9), "WMX2:abc");
    EXPECT_EQ(config.GetDummyPassword(8), "");
    EXPECT_EQ(config.GetDomain(2), "example.org");

    NetworkEnvironmentConfig bad;
    EXPECT_FALSE(bad.LoadFromJson(R"({"services": [{"service": "x"}]})"));
    EXPECT_FALSE(bad.LoadFromJson("not json"));
    EXPECT_EQ(bad.GetHost(5, 1), "");
}

// Damaged files are logged as malformed and read as an empty configuration; nothing aborts
// and nothing blocks (a FIFO at the path is never opened for reading).
TEST(NetworkEnvironment, DamagedFilesAreRefusedWithoutAbort) {
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/wm-netenv-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    const fs::path file = root / "config" / "NetworkEnvironment.json";
    fs::create_directories(file.parent_path());
    // A parser that recurses once per bracket could run out of stack at a depth of 100000, which
    // would end the whole test process.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string texts[] = {
        "{\"services\": " + deep + "}",
        deep,
        R"({"services": [{"service": 5, "platform": 1, "host": {"a": 1}}]})",
        R"({"dummyPasswords": {"nine": "x"}})",
        R"({"dummyPasswords": {"9": {"a": 1}}})",
        R"({"domains": ["a"]})",
        "\xff\xfe",
    };
    for (const auto& text : texts) {
        fs::remove_all(file);
        std::ofstream(file) << text;
        // The distance of text from the start of the array is its index, so the seven files get
        // times 1 to 7 seconds ahead. Files written within one clock tick thus still differ in
        // time. The loop must bind by reference, since a copy would not lie in the array.
        fs::last_write_time(
            file, fs::file_time_type::clock::now() + std::chrono::seconds(&text - texts + 1));
        // A new capture for each pass, so a message logged for an earlier file cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_EQ(NetworkEnvironment::Inst().GetConfig().GetHost(5, 1), "") << text.substr(0, 60);
        EXPECT_TRUE(log.Contains("malformed network environment configuration"))
            << text.substr(0, 60);
    }
    for (const bool fifo : {false, true}) {
        fs::remove_all(file);
        if (fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_directory(file);
        // One hour for the directory and two for the FIFO, both later than the times set above and
        // different from each other.
        fs::last_write_time(file,
                            fs::file_time_type::clock::now() + std::chrono::hours(fifo ? 2 : 1));
        LogCapture log;
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // mistake would show as a hanging test.
        EXPECT_EQ(NetworkEnvironment::Inst().GetConfig().GetHost(5, 1), "");
        EXPECT_TRUE(log.Contains("malformed network environment configuration")) << fifo;
    }
    fs::remove_all(root);
}
