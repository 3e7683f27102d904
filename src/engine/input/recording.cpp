/*
 * Builds, stores, compares and replays input events grouped by frame number. Events enter through
 * add, whether from the scripting helpers or from fromJsonLines, so the finite-position check
 * covers both routes. toJsonLines writes a header and then one JSON line per stored frame, and
 * fromJsonLines reads that form back with strict checks on types, ranges and order. The low-level
 * readers throw bare messages, to which fromJsonLines adds the source name and line number. save
 * and load wrap these two in file access.
 */
#include "engine/input/recording.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/json_parse.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {
// A non-negative integer that fits an int (nlohmann keeps big ones unsigned).
bool fitsInt(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
  // After parsing, this branch sees the negatives, which nlohmann stores signed; a fraction such
  // as 1.5 is no integer and gives false.
  return v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= INT32_MAX;
}

bool isFingerEvent(InputEvent::Type type) {
  return type == InputEvent::Type::FingerDown || type == InputEvent::Type::FingerMove ||
         type == InputEvent::Type::FingerUp;
}

const std::vector<InputEvent>& noEvents() {
  // One shared empty list lets eventsAt return a reference for a frame without events; a local
  // vector would be gone by then.
  static const std::vector<InputEvent> none;
  return none;
}

// Compares these fields whatever the type, including ones that eventToJson does not write for it
// and that a reload leaves at their defaults.
bool sameEvent(const InputEvent& a, const InputEvent& b) {
  return a.type == b.type && a.fingerId == b.fingerId && a.position == b.position &&
         a.key == b.key && a.text == b.text && a.value == b.value;
}

Json eventToJson(const InputEvent& e) {
  Json j;
  j["type"] = inputEventTypeName(e.type);
  switch (e.type) {
    case InputEvent::Type::FingerDown:
    case InputEvent::Type::FingerMove:
    case InputEvent::Type::FingerUp:
      j["id"] = e.fingerId;
      j["x"] = e.position.x;
      j["y"] = e.position.y;
      break;
    case InputEvent::Type::FingerCancel:
      j["id"] = e.fingerId;
      break;
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp:
      j["key"] = keyName(e.key);
      break;
    case InputEvent::Type::Text:
      j["text"] = e.text;
      break;
    case InputEvent::Type::Focus:
    case InputEvent::Type::Pause:
      j["value"] = e.value;
      break;
  }
  return j;
}

InputEvent eventFromJson(const Json& j) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
    throw std::runtime_error("an event is an object with a \"type\"");
  std::string type = j["type"].get<std::string>();
  InputEvent e;
  bool found = false;
  // Looks the name up by trying the values 0 to Pause, so a new type numbered above Pause is not
  // recognised until this bound moves.
  for (int t = 0; t <= static_cast<int>(InputEvent::Type::Pause); ++t)
    if (type == inputEventTypeName(static_cast<InputEvent::Type>(t))) {
      e.type = static_cast<InputEvent::Type>(t);
      found = true;
    }
  if (!found) throw std::runtime_error("unknown event type \"" + type + "\"");
  auto member = [&](const char* key) -> const Json& {
    if (!j.contains(key) || !j[key].is_number())
      throw std::runtime_error("a \"" + type + "\" event needs a number \"" + key + "\"");
    return j[key];
  };
  auto coordinate = [&](const char* key) {
    double v = member(key).get<double>();
    // Checked as a double before the cast, since narrowing a value beyond float's range is
    // undefined: 1e39 is a finite double but above float's maximum of about 3.4e38.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
      throw std::runtime_error("\"" + std::string(key) + "\" is out of range");
    return static_cast<float>(v);
  };
  auto fingerId = [&] {
    const Json& v = member("id");
    // fitsInt makes the get<int> below lossless: 2147483647 passes, 2147483648 and -1 are refused.
    if (!v.is_number_integer() || !fitsInt(v))
      throw std::runtime_error("\"id\" must be a whole number from 0 to 2147483647");
    return v.get<int>();
  };
  switch (e.type) {
    case InputEvent::Type::FingerDown:
    case InputEvent::Type::FingerMove:
    case InputEvent::Type::FingerUp:
      e.fingerId = fingerId();
      e.position = {coordinate("x"), coordinate("y")};
      break;
    case InputEvent::Type::FingerCancel:
      e.fingerId = fingerId();
      break;
    case InputEvent::Type::KeyDown:
    case InputEvent::Type::KeyUp: {
      if (!j.contains("key") || !j["key"].is_string())
        throw std::runtime_error("a key event needs a \"key\" name");
      auto key = keyFromName(j["key"].get<std::string>());
      if (!key) throw std::runtime_error("unknown key \"" + j["key"].get<std::string>() + "\"");
      e.key = *key;
      break;
    }
    case InputEvent::Type::Text:
      if (!j.contains("text") || !j["text"].is_string())
        throw std::runtime_error("a text event needs a \"text\" string");
      e.text = j["text"].get<std::string>();
      break;
    case InputEvent::Type::Focus:
    case InputEvent::Type::Pause:
      if (!j.contains("value") || !j["value"].is_boolean())
        throw std::runtime_error("a \"" + type + "\" event needs a true/false \"value\"");
      e.value = j["value"].get<bool>();
      break;
  }
  return e;
}
}  // namespace

// When the frame has events the reference points into frames_, and adding to that frame may
// invalidate references to its events.
const std::vector<InputEvent>& InputRecording::eventsAt(int64_t frame) const {
  auto it = frames_.find(frame);
  return it == frames_.end() ? noEvents() : it->second;
}

namespace {
void checkRecordable(int64_t frame, const InputEvent& event) {
  // JSON has no NaN or infinity; nlohmann would write null, which eventFromJson refuses as a
  // coordinate, so the bad event is stopped before it is stored.
  if (isFingerEvent(event.type) &&
      !(std::isfinite(event.position.x) && std::isfinite(event.position.y)))
    throw std::invalid_argument("frame " + std::to_string(frame) + ": finger " +
                                std::to_string(event.fingerId) +
                                " at a non-finite position cannot be recorded");
}
}  // namespace

void InputRecording::add(int64_t frame, InputEvent event) {
  checkRecordable(frame, event);
  frames_[frame].push_back(std::move(event));
}

void InputRecording::add(int64_t frame, const std::vector<InputEvent>& events) {
  // An empty list must not create a map entry: it could move lastFrame(), make empty() false and
  // break equality with a recording lacking that frame.
  if (events.empty()) return;
  // All events are checked before the first is stored, so a refused one leaves the recording
  // unchanged.
  for (auto& e : events) checkRecordable(frame, e);
  auto& list = frames_[frame];
  list.insert(list.end(), events.begin(), events.end());
}

InputRecording& InputRecording::touchDown(int64_t frame, Vector2 at, int finger) {
  add(frame, InputEvent::finger(InputEvent::Type::FingerDown, finger, at));
  return *this;
}
InputRecording& InputRecording::touchMove(int64_t frame, Vector2 to, int finger) {
  add(frame, InputEvent::finger(InputEvent::Type::FingerMove, finger, to));
  return *this;
}
InputRecording& InputRecording::touchUp(int64_t frame, Vector2 at, int finger) {
  add(frame, InputEvent::finger(InputEvent::Type::FingerUp, finger, at));
  return *this;
}

InputRecording& InputRecording::drag(int64_t frame, Vector2 from, Vector2 to, int frames,
                                     int finger) {
  touchDown(frame, from, finger);
  // At least one step, so down and up never share a frame. With frame 10, frames 4 and a drag from
  // y 0 to y 100, down is on 10, moves are on 11, 12 and 13 at y 25, 50 and 75, and up is on 14 at
  // y 100. With frames 0 or 1 there are no moves and up comes on 11.
  int steps = std::max(frames, 1);
  for (int i = 1; i < steps; ++i)
    touchMove(frame + i, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)),
              finger);
  return touchUp(frame + steps, to, finger);
}

InputRecording& InputRecording::tap(int64_t frame, Vector2 at, int finger) {
  return touchDown(frame, at, finger).touchUp(frame + 1, at, finger);
}

InputRecording& InputRecording::press(int64_t frame, KeyCode key) {
  add(frame, InputEvent::keyEvent(InputEvent::Type::KeyDown, key));
  add(frame + 1, InputEvent::keyEvent(InputEvent::Type::KeyUp, key));
  return *this;
}

void InputRecording::feed(int64_t frame, InputState& input) const {
  for (auto& e : eventsAt(frame)) input.push(e);
}

std::string InputRecording::toJsonLines() const {
  std::string out;
  Json header;
  header["format"] = "panroll-input";
  header["version"] = 1;
  header["frameTime"] = frameTime;
  header["seed"] = seed;
  header["scene"] = scene;
  // Left out when unknown, because readHeader refuses a length of 0.
  if (frameCount > 0) header["frames"] = frameCount;
  out += header.dump() + "\n";
  // The map yields frames in rising order, which fromJsonLines requires. dump without an indent
  // puts each record on one line and escapes line breaks inside strings, so getline can split the
  // text again.
  for (auto& [frame, events] : frames_) {
    Json line;
    line["frame"] = frame;
    line["events"] = Json::array();
    for (auto& e : events) line["events"].push_back(eventToJson(e));
    out += line.dump() + "\n";
  }
  return out;
}

namespace {
// Header and frame members, checked so that no value is cast out of its type's range.
int64_t frameNumber(const Json& v, const char* what) {
  // The order of the tests matters: an unsigned value above INT64_MAX is refused before
  // get<int64_t>, which would turn it into a different number.
  if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX) ||
      v.get<int64_t>() < 1 || v.get<int64_t>() > InputRecording::kMaxFrames)
    throw std::runtime_error(std::string(what) + " must be a whole number from 1 to " +
                             std::to_string(InputRecording::kMaxFrames) + ", not " +
                             quoteForMessage(v.dump()));
  return v.get<int64_t>();
}

void readHeader(const Json& j, InputRecording& r) {
  if (!j.is_object() || !j.contains("format") || j["format"] != "panroll-input")
    throw std::runtime_error(
        "the first line must be the header {\"format\":\"panroll-input\",...}");
  // nlohmann compares 1.0 equal to 1, so the integer test is what refuses a version written as
  // 1.0.
  if (!j.contains("version") || !j["version"].is_number_integer() || j["version"] != 1)
    throw std::runtime_error("only version 1 recordings are understood");
  if (j.contains("frameTime")) {
    const Json& v = j["frameTime"];
    // Anything but a number becomes 0.0 and fails the range test below, sharing its message.
    // Optional members missing from the header keep the defaults of InputRecording.
    double t = v.is_number() ? v.get<double>() : 0.0;
    if (!(t > 0.0 && t <= 1.0))
      throw std::runtime_error("\"frameTime\" must be a number of seconds above 0, at most 1");
    r.frameTime = static_cast<float>(t);
  }
  if (j.contains("seed")) {
    const Json& v = j["seed"];
    if (!v.is_number_unsigned() || v.get<uint64_t>() > UINT32_MAX)
      throw std::runtime_error("\"seed\" must be a whole number from 0 to 4294967295");
    r.seed = static_cast<uint32_t>(v.get<uint64_t>());
  }
  if (j.contains("scene")) {
    if (!j["scene"].is_string()) throw std::runtime_error("\"scene\" must be a text");
    r.scene = j["scene"].get<std::string>();
  }
  if (j.contains("frames")) r.frameCount = frameNumber(j["frames"], "\"frames\"");
}
}  // namespace

InputRecording InputRecording::fromJsonLines(const std::string& text, const std::string& name) {
  InputRecording r;
  std::istringstream in(text);
  std::string line;
  int64_t number = 0;
  bool headerSeen = false;
  // Frame numbers start at 1, so 0 lets the first frame line pass the rising check.
  int64_t previousFrame = 0;
  int64_t previousLine = 0;
  while (std::getline(in, line)) {
    ++number;
    // Blank lines, including a lone carriage return from CRLF text, are skipped but still counted,
    // so error positions match an editor's line numbers.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error(name + ":" + std::to_string(number) + ": " + why);
    };
    try {
      Json j = parseJson<Json>(line);
      if (!headerSeen) {
        readHeader(j, r);
        headerSeen = true;
        continue;
      }
      if (!j.is_object() || !j.contains("frame") || !j.contains("events") ||
          !j["events"].is_array())
        throw std::runtime_error("a frame line is {\"frame\": n, \"events\": [...]}");
      int64_t frame = frameNumber(j["frame"], "\"frame\"");
      if (frame <= previousFrame)
        throw std::runtime_error("frame " + std::to_string(frame) + " comes after frame " +
                                 std::to_string(previousFrame) + " (line " +
                                 std::to_string(previousLine) + "); frames must rise");
      if (r.frameCount > 0 && frame > r.frameCount)
        throw std::runtime_error("frame " + std::to_string(frame) +
                                 " is past the recorded length of " + std::to_string(r.frameCount) +
                                 " frames");
      previousFrame = frame;
      previousLine = number;
      for (auto& e : j["events"]) r.add(frame, eventFromJson(e));
    } catch (const JsonSyntaxError& e) {
      // JsonSyntaxError is itself a std::exception, so its handler must come first to keep this
      // prefix. fail throws out of the whole try statement, not into the next handler, and the
      // partly filled r is dropped.
      fail(std::string("not a JSON line: ") + e.what());
    } catch (const std::exception& e) {
      fail(e.what());
    }
  }
  if (!headerSeen) throw std::runtime_error(name + ": empty recording (no header line)");
  return r;
}

void InputRecording::save(const std::string& filePath) const {
  std::ofstream out(filePath, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write the input recording " + filePath);
  out << toJsonLines();
  if (!out) throw std::runtime_error("cannot write the input recording " + filePath);
}

InputRecording InputRecording::load(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the input recording " + filePath);
  std::ostringstream s;
  // An empty file inserts nothing and leaves s empty, so fromJsonLines reports it as an empty
  // recording.
  s << in.rdbuf();
  return fromJsonLines(s.str(), filePath);
}

bool InputRecording::operator==(const InputRecording& o) const {
  if (frameTime != o.frameTime || seed != o.seed || scene != o.scene || frameCount != o.frameCount)
    return false;
  // Equal sizes let both iterators advance together without b passing its end.
  if (frames_.size() != o.frames_.size()) return false;
  for (auto a = frames_.begin(), b = o.frames_.begin(); a != frames_.end(); ++a, ++b) {
    if (a->first != b->first || a->second.size() != b->second.size()) return false;
    for (size_t i = 0; i < a->second.size(); ++i)
      if (!sameEvent(a->second[i], b->second[i])) return false;
  }
  return true;
}

}  // namespace engine
