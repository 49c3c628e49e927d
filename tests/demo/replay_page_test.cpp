// The replay page: self-contained, and alive in a real browser where Chromium is installed.

#include "demo/replay_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demo/demo_report.h"
#include "demo/demo_scene.h"
#include "demo/pictures.h"
#include "tests/support/scratch_dir.h"

namespace kelo::demo {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that can't be opened gives an empty string and no error, so
// callers that need content have to check for it.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A short run's page, made once for every test here.
const std::string& page() {
    // Built on the first call and shared afterwards, so the scene runs only once per process.
    static const std::string text = [] {
        DemoSettings settings;
        settings.frames = 120;
        DemoScene scene(settings);
        scene.run();
        const std::vector<Picture> pictures = drawPictures(scene.recording(), scene.report());
        return replayPage(scene.recording(), formatReport(scene.report()), pictures);
    }();
    return text;
}

TEST(ReplayPage, NeedsNothingFromOutside) {
    const std::string& html = page();
    // The search covers the whole text, scripts and report included, so even an address that is
    // merely mentioned counts as a failure.
    for (const char* outside : {"http:", "https:", "//cdn", "@import", "url(", "<link", "src=\"http"}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(html.find(outside), std::string::npos);
    }
    // Makes sure pictures are there at all, as a page without any would pass the loop above.
    EXPECT_NE(html.find("src=\"data:image/png;base64,"), std::string::npos);
    EXPECT_NE(html.find("Save and load"), std::string::npos);  // the report
}

TEST(ReplayPage, Base64MatchesTheStandardVectors) {
    // The lengths cover each padding case: one byte left over gives "==", two give "=", three give
    // none. The last pair has bytes above 127: ff fe splits into the six-bit values 63, 63 and 56,
    // which are "/", "/" and "4".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(base64(bytes), text);
    }
}

// Debian's chromium, if installed.
std::string chromium() {
    // The first path that can be executed wins; an empty result means there is no browser.
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(path, X_OK) == 0) return path;
    return {};
}

class ReplayPageInChromium : public ::testing::Test {
protected:
    void SetUp() override {
        browser = chromium();
        // Skipping in SetUp also keeps the test body from running, so run is never called with an
        // empty browser path.
        if (browser.empty()) GTEST_SKIP() << "skipped: chromium is not installed (apt-get install chromium)";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the browser opens it.
        std::ofstream(dir / "index.html", std::ios::binary) << page();
    }

    // Runs headless chromium on the page at the frame with one more option; its exit status.
    int run(int frame, const std::string& option) {
        // A new profile for each run, so no state passes from one to the next.
        const ScratchDir profile("chromium-profile");
        std::string command = browser +
                              " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --window-size=1280,900"
                              " --virtual-time-budget=2000 --user-data-dir=" +
                              profile.path().string();
        // Chromium refuses to start as root while its sandbox is on, which is the usual situation
        // in a container.
        if (::geteuid() == 0) command += " --no-sandbox";
        command += " " + option + " 'file://" + (dir / "index.html").string() + "#frame=" + std::to_string(frame) +
                   "' > " + (dir / "stdout.txt").string() + " 2> " + (dir / "stderr.txt").string();
        // This is the raw status from system, where an exit code of 1 arrives as 256 on Linux, so
        // callers should only compare it with 0.
        return std::system(command.c_str());
    }

    ScratchDir dir{"replay-page"};
    std::string browser;
};

TEST_F(ReplayPageInChromium, LoadsWithoutScriptErrors) {
    ASSERT_EQ(run(30, "--dump-dom"), 0) << readFile(dir / "stderr.txt");
    const std::string dom = readFile(dir / "stdout.txt");
    EXPECT_NE(dom.find("data-replay=\"ready\""), std::string::npos) << dom.substr(0, 400);
    // The substr in the message would throw if the text weren't found, but it is evaluated only
    // when the check fails, and then the position is valid.
    EXPECT_EQ(dom.find("data-script-error"), std::string::npos) << dom.substr(dom.find("data-script-error"), 300);
}

TEST_F(ReplayPageInChromium, ShowsDifferentPicturesAtDifferentFrames) {
    const fs::path early = dir / "early.png", late = dir / "late.png";
    ASSERT_EQ(run(5, "--screenshot=" + early.string()), 0) << readFile(dir / "stderr.txt");
    ASSERT_EQ(run(100, "--screenshot=" + late.string()), 0) << readFile(dir / "stderr.txt");
    const std::string a = readFile(early), b = readFile(late);
    // Rules out a missing screenshot, which reads as empty and would differ from a real one.
    ASSERT_GT(a.size(), 1000u);
    ASSERT_GT(b.size(), 1000u);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kelo::demo
