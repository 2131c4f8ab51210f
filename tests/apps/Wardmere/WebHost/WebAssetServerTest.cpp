/*
 * Checks which files a web address can fetch from a folder on disk, and with what content type.
 * Each fixture test builds a small tree with real files inside and outside the served folder, then
 * passes addresses through one helper that returns type and body. The last test needs no tree, as
 * it checks only how an address's remainder becomes a relative path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/Wardmere/WebHost/WebAssetServer.h"

namespace fs = std::filesystem;

namespace {

class WebAssetServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("wm-assets-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would otherwise mix with this tree.
        fs::remove_all(root);
        app = root / "WebAssets" / "app";
        fs::create_directories(app / "scripts");
        Write(app / "index.html", "<html>");
        Write(app / "scripts" / "main.js", "js();");
        Write(app / "logo.PNG", "upper");
        Write(app / "font.woff2", "font");
        Write(app / "style.css", "css");
        Write(app / "a%20b.svg", "svg");
        // Real files at both levels above the folder mean a miss on ../ or ../../ shows refusal,
        // not absence.
        Write(root / "WebAssets" / "secret.txt", "outside");
        Write(root / "secret.txt", "outside");
        fs::create_symlink(root / "secret.txt", app / "link.css");
    }
    void TearDown() override { fs::remove_all(root); }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    std::pair<std::string, std::string> Get(const std::string& url) {
        Request request;
        request.url = url;
        const Response r = WebAssetServer::Serve(request, "app.example.org", app);
        // Misses answer 200 too, so tests tell them apart by type and body.
        EXPECT_EQ(r.status, 200);
        return {r.contentType, std::string(r.body.begin(), r.body.end())};
    }

    fs::path root, app;
};

const std::string kBase = "https://app.example.org/";
const std::pair<std::string, std::string> kNotFound{"text/plain", "Couldn't find file"};

}  // namespace

TEST_F(WebAssetServerTest, ServesFilesWithTheirMimeType) {
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(Get(kBase + "index.html#!/signinIdp"), (P{"text/html", "<html>"}));
    EXPECT_EQ(Get(kBase + "scripts/main.js?v=3"), (P{"application/javascript", "js();"}));
    EXPECT_EQ(Get(kBase + "style.css"), (P{"text/css", "css"}));
    EXPECT_EQ(Get(kBase + "logo.PNG"), (P{"text/html", "upper"}));
    EXPECT_EQ(Get(kBase + "font.woff2"), (P{"text/html", "font"}));
    EXPECT_EQ(Get(kBase + "a%20b.svg"), (P{"image/svg+xml", "svg"}));  // not decoded
    EXPECT_EQ(Get(kBase + "missing.js"), kNotFound);
    EXPECT_EQ(Get(kBase), kNotFound);  // the folder itself
    // A host that differs, even only in case, gives an empty body instead of the not-found text.
    EXPECT_EQ(Get("https://vixa/app/unknown"), (P{"text/plain", ""}));
    EXPECT_EQ(Get("https://APP.example.org/index.html"), (P{"text/plain", ""}));
}

TEST_F(WebAssetServerTest, NothingOutsideTheFolderIsServed) {
    // The explicit length 28 keeps the bytes after the zero; without it the string would end at
    // index.html, which exists.
    const std::string attempts[] = {
        "../secret.txt",
        "../../secret.txt",
        "scripts/../../secret.txt",
        "..",
        "..\\secret.txt",
        "scripts\\..\\..\\secret.txt",
        "%2e%2e/secret.txt",
        "%2E%2E/%2E%2E/secret.txt",
        std::string("index.html\0/../../secret.txt", 28),
        "/etc/passwd",
        "C:/Windows/win.ini",
        "link.css",
        "scripts/..?/../../secret.txt",
    };
    for (const auto& path : attempts) EXPECT_EQ(Get(kBase + path), kNotFound) << path;
}

TEST(WebAssetPaths, RelativePathRules) {
    // An empty result means refused. Only a whole ".." segment counts, so "..." stays an ordinary
    // name.
    const std::pair<std::string, std::string> cases[] = {
        {"index.html#!/x?y", "index.html"},
        {"a/b.js?q=1#f", "a/b.js"},
        {"a/./b", "a/./b"},
        {"a/../b", ""},
        {"a\\b", ""},
        {"/abs", ""},
        {"d:/x", ""},
        {"..", ""},
        {"...", "..."},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(WebAssetServer::RelativeAssetPath(in), expected) << in;
}
