// A page opened in headless Chromium as a user opens it, from a file, at
// an anchor: the browser driven over its DevTools protocol on a pipe, and
// asked what the page shows, how it lays out and whether anything of it
// ran. Where Chromium is absent a test that asks for it is skipped, saying
// why.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace page_in_chromium {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The browser a user has: the one CHROMIUM names, else chromium on PATH; or "".
std::string chromium_path();

std::string json_string(std::string_view text);
// The first value of `key` in a message: a string unescaped, anything else
// as it is written.
std::optional<std::string> json_field(const std::string& message, const std::string& key);
std::string base64_decoded(const std::string& text);

// One Chromium, headless, with a profile of its own, driven over the pipe
// of --remote-debugging-pipe: commands in on its fd 3, answers and events
// out on its fd 4, each message ended by a NUL.
class Browser {
public:
    Browser(const std::string& executable, const fs::path& log)
    {
        // A browser that died must fail the test, not end it.
        std::signal(SIGPIPE, SIG_IGN);
        const int log_file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log_file < 0)
            throw std::runtime_error("cannot write the browser's log " + log.string());
        std::string pattern = (fs::temp_directory_path() / "class_page_profile_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no folder for the browser's profile");
        profile_ = pattern;
        int commands[2];
        int answers[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for the browser");
        std::vector<std::string> args = {executable,
                                         "--headless",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--remote-debugging-pipe",
                                         "--enable-logging=stderr",
                                         "--v=0",
                                         "--user-data-dir=" + profile_.string()};
        // Root has no sandbox of Chromium's: the suite may run as root.
        if (::geteuid() == 0)
            args.emplace_back("--no-sandbox");
        args.emplace_back("about:blank");
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const rlimit file_size{rlim_t{1} << 30, rlim_t{1} << 30};
            ::setrlimit(RLIMIT_FSIZE, &file_size);
            // Each out of the way first: a pipe may already be on fd 3 or 4.
            const int sources[] = {::open("/dev/null", O_RDONLY | O_CLOEXEC), log_file, log_file, commands[0],
                                   answers[1]};
            int moved[5];
            for (int fd = 0; fd < 5; ++fd)
                moved[fd] = ::fcntl(sources[fd], F_DUPFD_CLOEXEC, 10);
            for (int fd = 0; fd < 5; ++fd)
                ::dup2(moved[fd], fd);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(log_file);
        ::close(commands[0]);
        ::close(answers[1]);
        to_ = commands[1];
        from_ = answers[0];
    }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    ~Browser()
    {
        if (pid_ > 0) {
            call("Browser.close", "{}");
            ::close(to_);
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            int status = 0;
            while (::waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < deadline)
                ::usleep(50000);
            // What is left of the browser's processes goes with it.
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status, WNOHANG);
        }
        ::close(from_);
        std::error_code ignored;
        fs::remove_all(profile_, ignored);
    }

    // The answer to a command, or "" after a minute without one.
    std::string call(const std::string& method, const std::string& params, const std::string& session = "")
    {
        const int id = next_id_++;
        std::string message =
            "{\"id\":" + std::to_string(id) + ",\"method\":" + json_string(method) + ",\"params\":" + params;
        if (!session.empty())
            message += ",\"sessionId\":" + json_string(session);
        message += "}";
        message += '\0';
        for (std::size_t written = 0; written < message.size();) {
            const ssize_t n = ::write(to_, message.data() + written, message.size() - written);
            if (n <= 0)
                return "";
            written += static_cast<std::size_t>(n);
        }
        const std::string answer_start = "{\"id\":" + std::to_string(id) + ",";
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (const auto next = next_message(deadline)) {
            if (next->starts_with(answer_start))
                return *next;
            events_.push_back(*next);
        }
        return "";
    }

    // Whether the event came, before or within a minute.
    bool wait_for(const std::string& method)
    {
        const std::string tag = "\"method\":" + json_string(method);
        for (const std::string& event : events_)
            if (event.find(tag) != std::string::npos)
                return true;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (const auto next = next_message(deadline)) {
            events_.push_back(*next);
            if (next->find(tag) != std::string::npos)
                return true;
        }
        return false;
    }

    const std::vector<std::string>& events() const
    {
        return events_;
    }

private:
    std::optional<std::string> next_message(Clock::time_point deadline)
    {
        for (;;) {
            if (const std::size_t end = buffer_.find('\0'); end != std::string::npos) {
                std::string message = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return message;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd ready{from_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::read(from_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    int next_id_ = 1;
    std::string buffer_;
    std::vector<std::string> events_;
    fs::path profile_;
};

struct Screen {
    const char* name;
    int width;
    int height;
    double scale;
    bool mobile;
};
constexpr Screen desktop{"desktop", 1280, 900, 1, false};
constexpr Screen phone{"phone", 390, 844, 2, true};

// A test with a fresh browser for each page it opens. The browser's log
// and the screenshots go to `folder`, named after the test and the screen.
class PageInChromium : public ::testing::Test {
protected:
    void SetUp() override
    {
        executable_ = chromium_path();
        if (executable_.empty())
            GTEST_SKIP() << chromium_missing;
    }

    static constexpr const char* chromium_missing =
        "Chromium is not installed (Debian package chromium; or name it in CHROMIUM)";

    // Opens the page at `anchor` on `screen`; false, with the reason
    // recorded as a failure, where the browser did not.
    bool open(const fs::path& page, const Screen& screen, const std::string& anchor, const fs::path& folder)
    {
        page_ = page;
        folder_ = folder;
        fs::create_directories(folder_);
        log_ = folder_ / (test_name() + "-" + screen.name + ".log");
        browser_.emplace(executable_, log_);
        const std::string target = browser_->call("Target.createTarget", R"({"url":"about:blank"})");
        const auto target_id = json_field(target, "targetId");
        if (!target_id) {
            ADD_FAILURE() << "Chromium did not start: see " << log_;
            return false;
        }
        session_ =
            json_field(browser_->call("Target.attachToTarget",
                                      "{\"targetId\":" + json_string(*target_id) + ",\"flatten\":true}"),
                       "sessionId")
                .value_or("");
        for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable"})
            browser_->call(domain, "{}", session_);
        std::ostringstream metrics;
        metrics << R"({"width":)" << screen.width << R"(,"height":)" << screen.height
                << R"(,"deviceScaleFactor":)" << screen.scale << R"(,"mobile":)"
                << (screen.mobile ? "true" : "false") << "}";
        browser_->call("Emulation.setDeviceMetricsOverride", metrics.str(), session_);
        const std::string url = "file://" + fs::absolute(page_).string() + "#" + anchor;
        browser_->call("Page.navigate", "{\"url\":" + json_string(url) + "}", session_);
        if (!browser_->wait_for("Page.loadEventFired")) {
            ADD_FAILURE() << "the page did not load: see " << log_;
            return false;
        }
        return true;
    }

    // What an expression of the page gives, as the protocol writes it.
    std::string evaluate(const std::string& expression)
    {
        const std::string answer = browser_->call(
            "Runtime.evaluate", "{\"expression\":" + json_string(expression) + ",\"returnByValue\":true}",
            session_);
        EXPECT_EQ(answer.find("exceptionDetails"), std::string::npos) << expression << ": " << answer;
        return json_field(answer, "value").value_or("(no value: " + answer + ")");
    }

    std::string shows_text(const std::string& text)
    {
        return evaluate("document.body.innerText.includes(" + json_string(text) + ")");
    }

    // The whole page, as long as it is, at the screen's width.
    void screenshot(const Screen& screen)
    {
        const std::string height = evaluate("document.documentElement.scrollHeight");
        const std::string answer =
            browser_->call("Page.captureScreenshot",
                           R"({"format":"png","captureBeyondViewport":true,"clip":{"x":0,"y":0,"width":)" +
                               std::to_string(screen.width) + R"(,"height":)" + height + R"(,"scale":1}})",
                           session_);
        const auto data = json_field(answer, "data");
        ASSERT_TRUE(data) << answer;
        const fs::path picture = folder_ / (test_name() + "-" + screen.name + ".png");
        std::ofstream file(picture, std::ios::binary);
        file << base64_decoded(*data);
        file.close();
        EXPECT_TRUE(file) << "cannot write " << picture;
    }

    // Nothing on the console, no exception, no dialog: nothing of the
    // page's ran or went wrong. The log says the same.
    void expect_a_silent_console()
    {
        for (const std::string& event : browser_->events())
            for (const char* method : {"Runtime.consoleAPICalled", "Runtime.exceptionThrown",
                                       "Log.entryAdded", "Page.javascriptDialogOpening"})
                EXPECT_EQ(event.find(std::string("\"method\":\"") + method + "\""), std::string::npos)
                    << event;
        browser_.reset();
        std::ifstream log(log_);
        for (std::string line; std::getline(log, line);) {
            EXPECT_EQ(line.find("CONSOLE"), std::string::npos) << line;
            EXPECT_EQ(line.find("Uncaught"), std::string::npos) << line;
        }
    }

    static std::string test_name()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    std::string executable_;
    fs::path page_;
    fs::path folder_;
    fs::path log_;
    std::optional<Browser> browser_;
    std::string session_;
};

}  // namespace page_in_chromium
