#pragma once
// Makes the level of a day on a worker thread of its own while the game plays on: the
// generator and the checks run in runtimes of their own there, never in the game's. The
// result goes to the game's DailyLevel, which the menu's DAILY button reads.
#include <atomic>
#include <string>
#include <thread>

#include "game/levelgen/daily.h"

namespace game {

class DailyLevelMaker {
 public:
  // Starts making the level of `date` ("YYYY-MM-DD", checked here: std::invalid_argument)
  // for `daily`, which must outlive the maker, its runs played on `jobs` threads. With
  // `onThread` false it is made before the constructor returns (a headless run, a build
  // without threads).
  DailyLevelMaker(DailyLevel& daily, const std::string& date, bool onThread = true, int jobs = 1);
  // The cores this process may run on, less `kept` for the game's own thread (at least 1).
  static int spareCores(int kept);
  // Gives up a level still being made and waits for the thread.
  ~DailyLevelMaker();
  DailyLevelMaker(const DailyLevelMaker&) = delete;
  DailyLevelMaker& operator=(const DailyLevelMaker&) = delete;

 private:
  void make(const std::string& date, int jobs);

  DailyLevel& daily_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

}  // namespace game
