// The panroll command line as a player or a script runs it: exit codes, messages on stderr,
// saved data on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string out, err;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CliTest : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("panroll-cli-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  // Runs a shell command line in `dir` with panroll on the PATH.
  Result shell(const std::string& command) {
    std::string line = "cd '" + dir.string() + "' && PATH='" +
                       fs::path(PANROLL_BINARY).parent_path().string() + "':\"$PATH\" " + command +
                       " >out.txt 2>err.txt";
    int status = std::system(line.c_str());
    Result r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir / "out.txt");
    r.err = readFile(dir / "err.txt");
    return r;
  }
  Result panroll(const std::string& arguments) { return shell("panroll " + arguments); }

  static std::string stateOf(const Result& r) {
    std::smatch m;
    return std::regex_search(r.out, m, std::regex("frames (\\d+), .*state ([0-9a-f]+)"))
               ? m[1].str() + " " + m[2].str()
               : "";
  }
};

// The README's two lines, exactly as written there, record and replay to the same state.
TEST_F(CliTest, TheReadmeRecordAndReplayExampleWorksAsWritten) {
  std::string readme = readFile(fs::path(PANROLL_SOURCE_DIR) / "README.md");
  std::smatch record, replay;
  ASSERT_TRUE(std::regex_search(readme, record,
                                std::regex("\n    (panroll --headless --autopilot --frames 600 "
                                           "--record run.jsonl --data-dir [^\n]*)\n")));
  ASSERT_TRUE(std::regex_search(
      readme, replay,
      std::regex("\n    (panroll --headless --input run.jsonl --data-dir [^\n]*)\n")));
  Result recorded = shell(record[1].str());
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  Result replayed = shell(replay[1].str());
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_EQ(stateOf(recorded).rfind("600 ", 0), 0u) << recorded.out;
  EXPECT_EQ(stateOf(replayed), stateOf(recorded)) << replayed.out;
}

TEST_F(CliTest, ABadRecordingIsRefusedWithTheFileAndLine) {
  std::ofstream(dir / "bad.jsonl") << "{\"format\":\"panroll-input\",\"version\":1}\n"
                                   << "{\"frame\":1000000000,\"events\":[]}\n";
  Result r = panroll("--headless --input bad.jsonl --data-dir data");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("bad.jsonl:2: \"frame\" must be a whole number"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("frames "), std::string::npos) << "nothing ran";
}

TEST_F(CliTest, OutputPathsAreCheckedBeforeTheRun) {
  for (const char* option : {"--record nodir/x.jsonl", "--log-file nodir/log.jsonl",
                             "--analytics-file nodir/events.jsonl"}) {
    Result r = panroll(std::string("--headless --autopilot --data-dir data ") + option);
    EXPECT_EQ(r.exitCode, 1) << option;
    EXPECT_NE(r.err.find("nodir/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("level 0"), std::string::npos) << option << ": the run did not start";
  }
}

// Space erases every saved key, and players press it by reflex: it works only in a developer
// run (--dev, or any run of a debug build).
TEST_F(CliTest, SpaceClearsTheSavedDataOnlyInDeveloperMode) {
  std::ofstream(dir / "space.jsonl")
      << R"({"format":"panroll-input","version":1,"frameTime":0.016666668,"seed":12345,)"
      << R"("scene":"scenes/game.json","frames":10})"
      << "\n"
      << R"({"frame":5,"events":[{"type":"key","key":"Space"}]})"
      << "\n"
      << R"({"frame":6,"events":[{"type":"keyup","key":"Space"}]})"
      << "\n";
#ifdef NDEBUG
  constexpr bool kDebugBuild = false;
#else
  constexpr bool kDebugBuild = true;
#endif
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "--dev" : "no --dev");
    // A player with money; the console lists the store after the key. Cleared, the game
    // starts again as on a first start, which saves a new player.
    const std::string data = dev ? "dev" : "player";
    ASSERT_EQ(
        panroll("--headless --frames 6 --quiet --exec 'money.add 7' --data-dir " + data).exitCode,
        0);
    Result r = panroll(std::string("--headless --input space.jsonl --quiet --exec-at 9 ") +
                       "--exec prefs.list --data-dir " + data + (dev ? " --dev" : ""));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const bool cleared = dev || kDebugBuild;
    EXPECT_EQ(r.out.find("\"Core.Components.PlayerMoneyComponent\":7,") == std::string::npos,
              cleared)
        << r.out;
    EXPECT_NE(r.out.find("playerData = {"), std::string::npos) << r.out;
  }
  const std::string help = panroll("--help").out;
  EXPECT_NE(help.find("--dev"), std::string::npos) << help;
  EXPECT_NE(help.find("Space (clears all saved data)"), std::string::npos) << help;
}

// Saves that fail are a failure of the run, and its error lines reach stderr with --quiet.
TEST_F(CliTest, UnwritableSavesEndTheRunWithAnError) {
  ASSERT_EQ(panroll("--headless --autopilot --data-dir data --quiet").exitCode, 0);
  // A read-only store file in a folder the player may write (for SQLite's WAL files).
  fs::permissions(dir / "data/prefs.sqlite",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "data", fs::perms::all);
  fs::permissions(dir, fs::perms::others_all, fs::perm_options::add);
  // Root writes anyway: play as nobody then.
  std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  Result r = shell(as + "panroll --headless --autopilot --data-dir data --quiet");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("save"), std::string::npos) << r.err;
}

TEST_F(CliTest, ADamagedStoreIsSetAsideAndTheRunPlays) {
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data/prefs.sqlite") << "this is not a database";
  Result r = panroll("--headless --autopilot --data-dir data --quiet");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("prefs.sqlite.broken-1"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir / "data/prefs.sqlite.broken-1"), "this is not a database");
  EXPECT_NE(r.out.find("level 0 Level01: victory"), std::string::npos) << r.out;
}

// The frame cap holds for each level, not for the whole run, and names the level it stops.
TEST_F(CliTest, TheFrameCapIsPerLevelAndNamesAStuckLevel) {
  Result whole = panroll("--headless --autopilot --play-levels 3 --data-dir a");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(whole.out, m, std::regex("frames (\\d+),"))) << whole.out;
  // Every level takes less than the whole run: a cap one frame short of it stops none.
  const std::string cap = std::to_string(std::stoll(m[1].str()) - 1);
  Result capped =
      panroll("--headless --autopilot --play-levels 3 --level-frame-cap " + cap + " --data-dir b");
  EXPECT_EQ(capped.exitCode, 0) << capped.err;
  EXPECT_EQ(stateOf(capped), stateOf(whole)) << capped.out;
  Result stuck =
      panroll("--headless --autopilot --play-levels 3 --level-frame-cap 100 --data-dir c");
  EXPECT_EQ(stuck.exitCode, 2);
  EXPECT_NE(stuck.err.find("level 0 Level01 did not end within 100 frames"), std::string::npos)
      << stuck.err;
}

// Broken assets end a headless run at once with the error, instead of crashing or spinning.
TEST_F(CliTest, BrokenAssetsEndTheRunWithAnError) {
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {
      {"config/root.json", R"({"type": "RootConfig", "levelStorage": 5})"},
      {"levels/level01.json", R"({"name": "Level01", "children": [)"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "assets");
    fs::copy(PANROLL_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
    std::ofstream(dir / "assets" / c.file, std::ios::trunc) << c.text;
    Result r = shell(
        "PANROLL_ASSETS=assets panroll --headless --autopilot --play-levels 2 "
        "--data-dir data --quiet");
    EXPECT_EQ(r.exitCode, 1) << c.file << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("panroll: the run stopped"), std::string::npos) << r.err;
  }
}

// bench-frame times the pile it names and keeps it whole; counts that are no count are refused.
TEST_F(CliTest, BenchFrameReportsThePileItTimed) {
  Result r = panroll("bench-frame --balls 50 --frames 5");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.out, m,
      std::regex("bench-frame: 50 balls, 5 frames after 120 to settle: median ([0-9.]+) ms, "
                 "p99 ([0-9.]+) ms, mean [0-9.]+ ms; (\\d+) balls at the end")))
      << r.out;
  EXPECT_LE(std::stod(m[1].str()), std::stod(m[2].str()));
  EXPECT_EQ(m[3].str(), "51");  // the pile and the level's own ball
  for (const char* bad : {"--balls 0", "--frames -3", "--balls many"}) {
    Result refused = panroll(std::string("bench-frame ") + bad);
    EXPECT_NE(refused.exitCode, 0) << bad;
    EXPECT_NE(refused.err.find("must be a number above 0"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find("bench-frame:"), std::string::npos) << "nothing ran";
  }
}

// A second game on a data folder another game holds stops at once and says so; the lock
// goes with its holder, however the holder ends.
TEST_F(CliTest, TwoGamesOnOneDataFolderRefuseEachOther) {
  fs::create_directories(dir / "data");
  int held = ::open((dir / "data").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // as a running game holds it
  Result second = panroll("--headless --autopilot --data-dir data --quiet");
  EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("the data folder 'data'"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("another game holds it"), std::string::npos) << second.err;
  EXPECT_EQ(second.out.find("level 0"), std::string::npos) << "nothing was played";
  ::close(held);  // the holder is gone
  Result after = panroll("--headless --autopilot --data-dir data --quiet");
  EXPECT_EQ(after.exitCode, 0) << after.err;
}

// A data folder, or a store file, that cannot be written: the game starts and plays, says
// that progress will not be kept, and changes nothing on disk. In a window too, where the
// console's start once wrote its setting and crashed.
TEST_F(CliTest, AReadOnlyStoreOrFolderStillStartsTheGame) {
  ASSERT_EQ(panroll("--headless --autopilot --data-dir data --quiet").exitCode, 0);
  const std::string saved = readFile(dir / "data/prefs.sqlite");
  std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  fs::permissions(dir, fs::perms::others_all, fs::perm_options::add);
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read |
                             fs::perms::others_read | fs::perms::owner_exec |
                             fs::perms::group_exec | fs::perms::others_exec;
  for (const char* what : {"folder", "file"}) {
    if (std::string(what) == "folder") {
      fs::permissions(dir / "data", readOnly);
    } else {
      fs::permissions(dir / "data", fs::perms::all);
      fs::permissions(dir / "data/prefs.sqlite",
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    Result r =
        shell(as + "panroll --headless --autopilot --data-dir data --quiet --exec prefs.list");
    EXPECT_EQ(r.exitCode, 1) << what << ": " << r.out << r.err;
    EXPECT_NE(r.err.find("progress will not be kept"), std::string::npos) << what << ": " << r.err;
    EXPECT_NE(r.out.find("\"Core.Components.PlayerGameLevelComponent\":1,"), std::string::npos)
        << what << ": the saved progress is read: " << r.out;
    EXPECT_NE(r.out.find("level 1 Level02: "), std::string::npos) << what << ": " << r.out;
    Result window = shell(as +
                          "env SDL_VIDEODRIVER=offscreen XDG_CACHE_HOME=\"$PWD/cache\" panroll "
                          "--frames 30 --data-dir data");
    if (window.err.find("no window backend") == std::string::npos) {
      EXPECT_EQ(window.exitCode, 1) << what << ": " << window.err;
      EXPECT_NE(window.err.find("progress will not be kept"), std::string::npos)
          << what << ": " << window.err;
    }
    EXPECT_EQ(readFile(dir / "data/prefs.sqlite"), saved) << what;
  }
  fs::permissions(dir / "data", fs::perms::all);
}

// An output file that loses a write (a full disk) makes the run fail, naming the file.
TEST_F(CliTest, AnOutputFileThatCannotBeWrittenFailsTheRun) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--log-file", "--analytics-file"}) {
    Result r = panroll(std::string("--headless --autopilot --data-dir data --quiet ") + option +
                       " /dev/full");
    EXPECT_EQ(r.exitCode, 1) << option << ": " << r.err;
    EXPECT_NE(r.err.find(std::string(option) + ": writing /dev/full failed"), std::string::npos)
        << r.err;
  }
  Result shot = shell(
      "env SDL_VIDEODRIVER=offscreen panroll --frames 3 --screenshot /dev/full --data-dir data "
      "--quiet");
  if (shot.err.find("no window backend") == std::string::npos) {
    EXPECT_EQ(shot.exitCode, 1) << shot.err;
    EXPECT_NE(shot.err.find("/dev/full: writing the PNG file failed"), std::string::npos)
        << shot.err;
  }
}

// An assets folder without the project file names it.
TEST_F(CliTest, AnEmptyAssetsFolderNamesTheProjectFile) {
  fs::create_directories(dir / "empty");
  Result r = panroll("--headless --frames 2 --assets empty --data-dir data --quiet");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("has no project.json"), std::string::npos) << r.err;
}

// A failing --exec line is an error of the log (in --log-file and on stderr) and fails the
// headless run; --quiet prints none of the console's copies of log lines.
TEST_F(CliTest, AFailingExecLineIsAnErrorOfTheRun) {
  Result r = panroll(
      "--headless --frames 3 --data-dir data --quiet --log-file log.jsonl --exec 'nosuch 1' "
      "--exec 'ads.reward complete' --exec console.list");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Unrecognised command or variable name: nosuch"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("victory screen"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 of the --exec lines failed"), std::string::npos) << r.err;
  const std::string log = readFile(dir / "log.jsonl");
  EXPECT_NE(
      log.find(R"({"severity":"error","text":"Unrecognised command or variable name: nosuch"})"),
      std::string::npos)
      << log;
  EXPECT_NE(r.out.find("All Commands"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[LOG]"), std::string::npos) << r.out;
  Result ok = panroll("--headless --frames 3 --data-dir data --quiet --exec console.list");
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

}  // namespace

// The validator's games on threads sum up to what one thread playing them in turn prints:
// nothing of one game reaches another. Only the measured times differ.
TEST_F(CliTest, ValidateLevelsOnThreadsPrintsWhatOneThreadPrints) {
  auto table = [](const std::string& json) {
    return std::regex_replace(json, std::regex(",\"real_s\":[^,]*,\"ratio\":[^}]*"), "");
  };
  Result one = panroll("validate-levels --levels 0..1 --seeds 1..2 --json --jobs 1");
  Result three = panroll("validate-levels --levels 0..1 --seeds 1..2 --json --jobs 3");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(three.exitCode, 0) << three.err;
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 2) << one.out;
  EXPECT_EQ(table(three.out), table(one.out));
  EXPECT_NE(three.err.find("on 3 workers"), std::string::npos) << three.err;
  // Both levels are won, so each row says how much of the count at the finish was paid.
  const std::regex kept("\"finish_kept_least\":(0\\.9|1)");
  EXPECT_EQ(std::distance(std::sregex_iterator(one.out.begin(), one.out.end(), kept),
                          std::sregex_iterator()),
            2)
      << one.out;
}

// generate-levels refuses what it cannot make, with the flag in the message.
TEST_F(CliTest, GenerateLevelsRefusesBadFlags) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  for (const Case& c : {
           Case{"--difficulty 21 --count 1 --out o", "--difficulty: expected 1 to 20, not 21"},
           Case{"--difficulty 0 --count 1 --out o", "--difficulty: expected 1 to 20, not 0"},
           Case{"--difficulty 5 --count 0 --out o", "--count: expected 1 or more levels"},
           Case{"--difficulty 5 --count 1", "--out is required"},
           Case{"--count 1 --out o", "--difficulty is required"},
           Case{"--difficulty five --count 1 --out o", "--difficulty"},
           Case{"--difficulty 5 --count 1 --out o --jobs 0", "--jobs"},
       }) {
    Result r = panroll(std::string("generate-levels ") + c.arguments);
    EXPECT_NE(r.exitCode, 0) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "o" / "Generated-D5-S1.json")) << c.arguments;
  }
  ASSERT_TRUE(std::ofstream(dir / "file").good());
  Result onFile = panroll("generate-levels --difficulty 1 --count 1 --out file/inner");
  EXPECT_EQ(onFile.exitCode, 1);
  EXPECT_NE(onFile.err.find("--out file/inner: cannot make the folder"), std::string::npos)
      << onFile.err;
}

// A level that passed the full rule is written and played again by validate-levels from its
// folder; fewer levels than asked within the bound of seeds is a failure that says so.
TEST_F(CliTest, GenerateLevelsWritesCheckedLevelsThatValidateLevelsPlays) {
  Result made =
      panroll("generate-levels --difficulty 1 --count 2 --attempts 1 --seed 1 --out gen --jobs 3");
  EXPECT_EQ(made.exitCode, 1) << made.err;
  EXPECT_TRUE(std::regex_search(
      // The casual runs stop once 18 of 20 (90%) are won.
      made.out, std::regex("^seed 1, simple, peak 100, casual wins 18/(18|19|20), generated in "
                           "[0-9.]+ ms, validated in [0-9.]+ s: gen/Generated-D1-S1.json\n$")))
      << made.out;
  EXPECT_NE(made.err.find("generate-levels: made 1 of 2 levels of difficulty 1 within 1 seeds"),
            std::string::npos)
      << made.err;
  Result played = panroll("validate-levels --levels-dir gen --seeds 1..2 --json");
  EXPECT_EQ(played.exitCode, 0) << played.err;
  EXPECT_NE(played.out.find(R"("name":"Generated-D1-S1","kind":"simple","outcome":"victory")"),
            std::string::npos)
      << played.out;
  Result empty = panroll("validate-levels --levels-dir . --seeds 1..1");
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.err.find("no level files (*.json)"), std::string::npos) << empty.err;
}

TEST_F(CliTest, AMalformedDailyDateIsRefusedBeforeAnyPlay) {
  for (const char* date : {"2027-13-01", "2027-02-30", "tomorrow", "2027-1-2"}) {
    Result r = panroll(std::string("--headless --autopilot --data-dir data --daily ") + date);
    EXPECT_EQ(r.exitCode, 1) << date;
    EXPECT_NE(r.err.find(std::string("panroll: --daily: expected a date YYYY-MM-DD (1970-01-01 "
                                     "to 9999-12-31), not '") +
                         date + "'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << date;
  }
}

// The day's level plays headless in place of the player's, which stays where it was.
TEST_F(CliTest, DailyPlaysTheLevelOfThatDay) {
  Result r = panroll("--headless --autopilot --data-dir data --quiet --daily 2027-01-02");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("level 0 Daily-2027-01-02: victory"), std::string::npos) << r.out;
}
