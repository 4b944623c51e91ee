// What a player pays for the whole program on the demo game, headless (SDL's
// dummy video driver): the time from starting the process to its first
// frame, with the sound font and with none, and the processor time of all
// its threads over ten seconds idle on the first screen. Each figure has a
// plain reference measured in the same run: starting a process that does
// nothing, and a thread that only wakes at sixty frames a second.
//
// The player and the demo writer are looked for beside this program (the
// build folder); TESSARK_BENCH_PLAYER names another player,
// TESSARK_BENCH_SOUNDFONT the sound font (else the first of the usual ones),
// TESSARK_BENCH_IDLE_SECONDS the idle time, and TESSARK_BENCH_VIDEODRIVER
// SDL's video driver ("dummy"; "x11" for a window on $DISPLAY). The
// environment passes on otherwise: on a machine without a sound server,
// SDL_AUDIODRIVER=dummy spares the start-up figures SDL's search for one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

fs::path BuildFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

std::string Environment(const char* name, const std::string& otherwise) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? v : otherwise;
}

std::string PlayerPath() {
    return Environment("TESSARK_BENCH_PLAYER", (BuildFolder() / "tessark").string());
}

std::string SoundFontPath() {
    const std::string chosen = Environment("TESSARK_BENCH_SOUNDFONT", "");
    if (!chosen.empty()) return chosen;
    for (const char* f :
         {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/default-GM.sf2"})
        if (fs::is_regular_file(f)) return f;
    return {};
}

double IdleSeconds() {
    const double s = std::atof(Environment("TESSARK_BENCH_IDLE_SECONDS", "10").c_str());
    return s > 0 ? s : 10;
}

// A scratch folder with the demo game and homes of its own, made once.
struct TWorkFolder {
    fs::path Root, Game, Home, Config, Temp, NoSoundFont;
    std::string Error;

    TWorkFolder() {
        char pattern[] = "/tmp/tessark-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            Error = "no scratch folder";
            return;
        }
        Root = pattern;
        Game = Root / "demo";
        Home = Root / "home";
        Config = Root / "config";
        Temp = Root / "tmp";
        for (const fs::path& p : {Home, Config, Temp}) fs::create_directories(p);
        // A sound font file that loads nothing: the player runs without one.
        NoSoundFont = Root / "none.sf2";
        std::ofstream(NoSoundFont).put('\0');
        const fs::path writer = BuildFolder() / "tools" / "demogame" / "make-demo-game";
        if (!fs::exists(writer)) {
            Error = writer.string() + " is not built";
            return;
        }
        const std::string command = "'" + writer.string() + "' '" + Game.string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0) Error = "make-demo-game failed";
    }
    ~TWorkFolder() {
        std::error_code ec;
        if (!Root.empty()) fs::remove_all(Root, ec);
    }
};

TWorkFolder& Work() {
    static TWorkFolder work;
    return work;
}

// One run of the player, its trace read from a pipe.
class TPlayerRun {
  public:
    TPlayerRun(const TWorkFolder& work, const std::string& soundFont) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string player = PlayerPath();
        FStarted = TClock::now();
        FPid = fork();
        if (FPid == 0) {
            dup2(fds[1], STDERR_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDOUT_FILENO);
            setenv("SDL_VIDEODRIVER", Environment("TESSARK_BENCH_VIDEODRIVER", "dummy").c_str(), 1);
            setenv("HOME", work.Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", work.Config.c_str(), 1);
            setenv("TMPDIR", work.Temp.c_str(), 1);
            setenv("TESSARK_TRACE", "1", 1);
            setenv("TESSARK_SOUNDFONT", soundFont.c_str(), 1);
            execl(player.c_str(), player.c_str(), "--game", work.Game.c_str(), "-", "-", "Window",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        FTrace = fdopen(fds[0], "r");
    }
    ~TPlayerRun() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            for (int i = 0; i < 500 && waitpid(FPid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitpid(FPid, nullptr, WNOHANG) == 0) {
                kill(FPid, SIGKILL);
                waitpid(FPid, nullptr, 0);
            }
        }
        if (FTrace != nullptr) std::fclose(FTrace);
    }
    TPlayerRun(const TPlayerRun&) = delete;
    TPlayerRun& operator=(const TPlayerRun&) = delete;

    // Seconds from the start to the first trace line holding `text`, or
    // nothing when the player ended first.
    std::optional<double> Until(const char* text) {
        if (FTrace == nullptr) return std::nullopt;
        char line[4096];
        while (std::fgets(line, sizeof line, FTrace) != nullptr) {
            if (std::strstr(line, text) != nullptr)
                return std::chrono::duration<double>(TClock::now() - FStarted).count();
        }
        return std::nullopt;
    }

    // Processor seconds of all its threads so far, those that ended too.
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(FPid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) return 0;
        // Fields after the name: state is the 3rd field, utime the 14th.
        std::vector<std::string> fields;
        size_t pos = close + 2;
        while (pos < stat.size()) {
            const size_t end = stat.find(' ', pos);
            fields.push_back(stat.substr(pos, end - pos));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        if (fields.size() < 13) return 0;
        const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
        return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
    }

    // A number from its status ("VmHWM:", "Threads:"), or 0.
    double Status(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(FPid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field));
        return 0;
    }

  private:
    pid_t FPid = -1;
    FILE* FTrace = nullptr;
    TClock::time_point FStarted;
};

bool Ready(benchmark::State& state) {
    if (!Work().Error.empty()) {
        state.SkipWithError(Work().Error.c_str());
        return false;
    }
    if (!fs::exists(PlayerPath())) {
        state.SkipWithError("the player is not built");
        return false;
    }
    return true;
}

// Argument 1: with the sound font; 0: with a font file that loads nothing.
void BM_StartupToFirstFrame(benchmark::State& state) {
    if (!Ready(state)) return;
    const bool withFont = state.range(0) != 0;
    const std::string font = withFont ? SoundFontPath() : Work().NoSoundFont.string();
    if (font.empty()) {
        state.SkipWithError("no sound font installed");
        return;
    }
    for (auto _ : state) {
        TPlayerRun run(Work(), font);
        // The reset shows the first (black) frame once everything is loaded.
        const std::optional<double> seconds = run.Until("tessark-trace: reset");
        if (!seconds) {
            state.SkipWithError("the player ended before its first frame");
            return;
        }
        state.SetIterationTime(*seconds);
    }
    if (withFont) state.SetLabel(font);
}
BENCHMARK(BM_StartupToFirstFrame)
    ->ArgName("soundfont")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// The reference: starting a process that does nothing and waiting for it.
void BM_StartupOfAPlainProcess(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/true", "true", static_cast<char*>(nullptr));
            _exit(127);
        }
        waitpid(pid, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - t0).count());
    }
}
BENCHMARK(BM_StartupOfAPlainProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Processor time over the idle seconds on the first screen, as a share of
// one core ("core_percent"); the time reported is the processor time. Beside
// it the main thread's wake-ups a second, the peak memory and the threads.
void BM_IdleOnTheFirstScreen(benchmark::State& state) {
    if (!Ready(state)) return;
    const double idle = IdleSeconds();
    double share = 0;
    for (auto _ : state) {
        TPlayerRun run(Work(),
                       SoundFontPath().empty() ? Work().NoSoundFont.string() : SoundFontPath());
        // Settled on the title screen: a second of frames after the reset.
        if (!run.Until("tessark-trace: reset") || !run.Until("tessark-trace: frame 60")) {
            state.SkipWithError("the player ended before its first screen");
            return;
        }
        const double before = run.CpuSeconds();
        const double switches = run.Status("voluntary_ctxt_switches:");
        std::this_thread::sleep_for(std::chrono::duration<double>(idle));
        const double used = run.CpuSeconds() - before;
        // How often the main thread went to sleep and woke again.
        state.counters["main_wakeups_per_s"] =
            (run.Status("voluntary_ctxt_switches:") - switches) / idle;
        state.SetIterationTime(used);
        share = used / idle * 100;
        state.counters["peak_mb"] = run.Status("VmHWM:") / 1024;
        state.counters["threads"] = run.Status("Threads:");
    }
    state.counters["core_percent"] = share;
}
BENCHMARK(BM_IdleOnTheFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: a thread that does nothing but wake at every frame's slot,
// sixty times a second, for the same time.
void BM_IdleOfAPlainFrameLoop(benchmark::State& state) {
    const double idle = IdleSeconds();
    double share = 0;
    for (auto _ : state) {
        timespec c0, c1, next;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        clock_gettime(CLOCK_MONOTONIC, &next);
        const int frames = static_cast<int>(idle * 60);
        for (int f = 1; f <= frames; ++f) {
            const long long ns = next.tv_nsec + 1000000000LL / 60;
            next.tv_sec += static_cast<time_t>(ns / 1000000000LL);
            next.tv_nsec = static_cast<long>(ns % 1000000000LL);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
            }
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        const double used = static_cast<double>(c1.tv_sec - c0.tv_sec) +
                            static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e9;
        state.SetIterationTime(used);
        share = used / idle * 100;
    }
    state.counters["core_percent"] = share;
}
BENCHMARK(BM_IdleOfAPlainFrameLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
