// The replay reader: any text either loads or is refused with a message; what loads has a
// bounded length and survives writing and reading back unchanged.
#include <stdexcept>
#include <string>

#include "engine/input/recording.h"
#include "fuzz/fuzz_target.h"

PANROLL_FUZZ_TARGET(replay) {
  std::string text(reinterpret_cast<const char*>(data), size);
  engine::InputRecording recording;
  try {
    recording = engine::InputRecording::fromJsonLines(text, "fuzz.jsonl");
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (recording.replayFrames() < 1 || recording.replayFrames() > engine::InputRecording::kMaxFrames)
    fuzzing::invariantBroken();
  if (!(engine::InputRecording::fromJsonLines(recording.toJsonLines()) == recording))
    fuzzing::invariantBroken();
  return 0;
}
