#pragma once
// Input by frame: scripted in tests, recorded from a live run, replayed headless.
//
// File format (JSON lines): a header line, then one line per frame that has events, in
// rising frame order.
//   {"format":"panroll-input","version":1,"frameTime":0.016666668,"seed":12345,"scene":"scenes/game.json","frames":600}
//   {"frame":3,"events":[{"type":"down","id":0,"x":540,"y":300}]}
//   {"frame":4,"events":[{"type":"move","id":0,"x":540,"y":420},{"type":"key","key":"Space"}]}
// Event types: down, move, up (id, x, y), cancel (id), key, keyup (key by name),
// text (text), focus, pause (value). Frames count from 1, the first frame of the run;
// "frames" is the length of the recorded run (older files without it end on their last
// event). Positions are finite; a run is at most kMaxFrames long.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {

class InputRecording {
 public:
  // Ten hours at 60 frames a second: a longer recording is a bad file, not a replay.
  static constexpr int64_t kMaxFrames = 60LL * 60 * 60 * 10;

  float frameTime = 1.0f / 60.0f;
  uint32_t seed = 12345;
  std::string scene;
  int64_t frameCount = 0;  // how long the recorded run was; 0: not known

  // The frames a replay runs: the stored length, else up to the last event (at least 1).
  int64_t replayFrames() const {
    return frameCount > 0 ? frameCount : std::max<int64_t>(lastFrame(), 1);
  }

  // Events delivered before frame `frame` runs.
  const std::vector<InputEvent>& eventsAt(int64_t frame) const;
  // Throws std::invalid_argument for a finger event at a non-finite position, which the
  // file could not hold.
  void add(int64_t frame, InputEvent event);
  void add(int64_t frame, const std::vector<InputEvent>& events);
  int64_t lastFrame() const { return frames_.empty() ? 0 : frames_.rbegin()->first; }
  bool empty() const { return frames_.empty(); }

  // Scripting helpers.
  InputRecording& touchDown(int64_t frame, Vector2 at, int finger = 0);
  InputRecording& touchMove(int64_t frame, Vector2 to, int finger = 0);
  InputRecording& touchUp(int64_t frame, Vector2 at, int finger = 0);
  // Down at `from` on `frame`, moved in equal steps, up at `to` `frames` frames later.
  InputRecording& drag(int64_t frame, Vector2 from, Vector2 to, int frames, int finger = 0);
  InputRecording& tap(int64_t frame, Vector2 at, int finger = 0);
  InputRecording& press(int64_t frame, KeyCode key);  // down on `frame`, up the next

  // Feeds the events of `frame` into the input state.
  void feed(int64_t frame, InputState& input) const;

  std::string toJsonLines() const;
  // Throws std::runtime_error naming the line for bad content.
  static InputRecording fromJsonLines(const std::string& text, const std::string& name = "input");
  void save(const std::string& filePath) const;
  static InputRecording load(const std::string& filePath);

  bool operator==(const InputRecording& other) const;

 private:
  std::map<int64_t, std::vector<InputEvent>> frames_;
};

// Copies every event fed to the input state into a recording, frame by frame.
class InputRecorder {
 public:
  explicit InputRecorder(InputRecording& into) : into_(into) {}
  // Call before the runtime's frame; `frame` is the number that frame will have.
  void capture(int64_t frame, const InputState& input) { into_.add(frame, input.pending()); }

 private:
  InputRecording& into_;
};

}  // namespace engine
