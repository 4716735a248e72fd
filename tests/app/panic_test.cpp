/*
 * Exercises panics from the raised exception to the process exit status. The fixture tests catch
 * the panic in process and inspect what the installed hook received, logged or printed. The death
 * tests let an exception escape in a child process, then check its status, its standard error and
 * the log file it left behind. The hook and the log sink are global to the process, so the fixture
 * clears both after each test.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/file_logger.hpp"
#include "app/panic.hpp"
#include "support/log_capture.hpp"

namespace fs = std::filesystem;
namespace app = glowmere::app;
namespace gl = glowmere::log;

namespace {

// Reads the name from inside a new thread, since the main thread has a fixed answer of its own.
// Null leaves the thread unnamed. The join makes the write to seen complete before it is returned.
std::string name_of_thread(const char* set_name) {
    std::string seen;
    std::thread t([&] {
        if (set_name) pthread_setname_np(pthread_self(), set_name);
        seen = app::current_thread_name();
    });
    t.join();
    return seen;
}

// Restores the default hook after each test.
class PanicTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The hooks set by the tests capture locals of the test body by reference, so none may
        // stay installed once the body has ended.
        app::take_panic_hook();
        gl::remove_sink();
    }
};

// Replaces each bracketed time with [T] so that the rest of the log can be compared exactly. A
// file that cannot be opened reads as empty text.
std::string read_masked(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return std::regex_replace(s.str(), std::regex(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\])"), "[T]");
}

// The process id keeps parallel runs apart. Leftovers are deleted but the directory is not
// created, so the logger has to make it.
fs::path fresh_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("glowmere-panic-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    return dir;
}

[[noreturn]] void throw_non_string() { throw 42; }

// A session opens with an empty line, even in a new file, hence the leading newline.
const std::string kStart = "\n[T] [INFO] [app] === Glowmere Studio session started ===\n";

}  // namespace

TEST(ThreadName, MainNamedAndUnnamed) {
    EXPECT_EQ(app::current_thread_name(), "main");
    EXPECT_EQ(name_of_thread("render-loop"), "render-loop");
    EXPECT_EQ(name_of_thread(nullptr), "<unnamed>");
}

TEST_F(PanicTest, PanicRunsTheHookOnceThenUnwinds) {
    std::vector<std::string> seen;
    app::set_panic_hook([&](const app::PanicInfo& info) {
        seen.push_back(std::string(info.thread_name) + "|" + std::string(info.location) + "|" +
                       std::string(info.payload));
    });
    try {
        app::panic("src/app/setup.cpp:42", "Fehler beim Starten der Anwendung: menu");
        FAIL() << "panic returned";
    } catch (const app::Panic& p) {
        EXPECT_EQ(p.location(), "src/app/setup.cpp:42");
        EXPECT_STREQ(p.what(), "Fehler beim Starten der Anwendung: menu");
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "main|src/app/setup.cpp:42|Fehler beim Starten der Anwendung: menu");

    // The expected line is that of the next statement, so these two must stay adjacent.
    const int line = __LINE__ + 1;
    EXPECT_THROW(app::panic_here("explicit"), app::Panic);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "main|tests/app/panic_test.cpp:" + std::to_string(line) + "|explicit");
}

TEST_F(PanicTest, LoggingHookWritesThePanicLineAtErrorThenPassesOn) {
    gl::ScopedCapture capture;
    int passed_on = 0;
    app::set_panic_hook([&](const app::PanicInfo&) { ++passed_on; });
    // Taking the hook hands it to the caller, which lets the next one wrap it: log first, then
    // call the counter.
    app::PanicHook previous = app::take_panic_hook();
    app::set_panic_hook([&](const app::PanicInfo& info) {
        app::log_panic_hook(info);
        previous(info);
    });
    std::thread render([] {
        pthread_setname_np(pthread_self(), "render-loop");
        try {
            app::panic("src/engine/render_loop.cpp:120", "index out of bounds");
        } catch (const app::Panic&) {
        }
    });
    // After the join the panic and its hooks are over, so the records and the counter can be read.
    render.join();
    auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, gl::Level::Error);
    EXPECT_EQ(records[0].target, "logging");
    EXPECT_EQ(records[0].message,
              "[panic] thread 'render-loop' panicked at src/engine/render_loop.cpp:120: index out of bounds");
    EXPECT_EQ(passed_on, 1);

    // Without a logger only the previous hook runs.
    gl::remove_sink();
    std::thread([] {
        try {
            app::panic("x.cpp:1", "y");
        } catch (const app::Panic&) {
        }
    }).join();
    EXPECT_EQ(passed_on, 2);
}

TEST_F(PanicTest, DefaultHookPrintsTheReport) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(app::panic("src/a.cpp:7", "boom"), app::Panic);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "thread 'main' panicked at src/a.cpp:7:\nboom\n");
}

// An exception escaping the render thread ends the process with 101; the log
// file names the thread.
TEST(PanicDeathTest, UncaughtExceptionOnRenderThreadIsLoggedAndExits101) {
    // A forked child inherits this path, so it writes where the parent looks. If the death test
    // re-ran the program instead, the child would have another process id and therefore another
    // directory.
    const fs::path dir = fresh_dir("render");
    EXPECT_EXIT(
        {
            app::init_file_logger(dir);
            std::thread render([] {
                pthread_setname_np(pthread_self(), "render-loop");
                // An exception that leaves a thread function calls std::terminate. A plain
                // exception carries no source position, which is why the report says <unknown>.
                throw std::runtime_error("frame failed");
            });
            render.join();
        },
        ::testing::ExitedWithCode(101), "thread 'render-loop' panicked at <unknown>:\nframe failed\n");
    EXPECT_EQ(read_masked(dir / "app.log"),
              kStart + "[T] [ERROR] [logging] [panic] thread 'render-loop' panicked at <unknown>: frame failed\n");
    fs::remove_all(dir);
}

TEST(PanicDeathTest, ExplicitPanicOnMainIsReportedOnce) {
    const fs::path dir = fresh_dir("main");
    EXPECT_EXIT(
        {
            app::init_file_logger(dir);
            // noexcept stands in for main(): nothing above catches the panic.
            []() noexcept { app::panic("src/app/run.cpp:88", "Fehler beim Starten der Anwendung: menu"); }();
        },
        ::testing::ExitedWithCode(101), "thread 'main' panicked at src/app/run.cpp:88:\nFehler beim Starten");
    // The whole file is compared, so a second report from the terminate path would show up as an
    // extra line; the pattern for standard error would match either way.
    EXPECT_EQ(read_masked(dir / "app.log"),
              kStart +
                  "[T] [ERROR] [logging] [panic] thread 'main' panicked at src/app/run.cpp:88: "
                  "Fehler beim Starten der Anwendung: menu\n");
    fs::remove_all(dir);
}

TEST(PanicDeathTest, NonStringPayloadAndNoLogger) {
    // Only the panic runtime is installed here, which shows that the report on standard error
    // needs no file logger. An int has no text to print, so a fixed phrase takes its place.
    EXPECT_EXIT(
        {
            app::install_panic_runtime();
            []() noexcept { throw_non_string(); }();
        },
        ::testing::ExitedWithCode(101), "thread 'main' panicked at <unknown>:\n<non-string panic payload>\n");
}
