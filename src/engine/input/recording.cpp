#include "engine/input/recording.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

namespace {
const std::vector<InputEvent>& noEvents() {
  static const std::vector<InputEvent> none;
  return none;
}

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
  for (int t = 0; t <= static_cast<int>(InputEvent::Type::Pause); ++t)
    if (type == inputEventTypeName(static_cast<InputEvent::Type>(t))) {
      e.type = static_cast<InputEvent::Type>(t);
      found = true;
    }
  if (!found) throw std::runtime_error("unknown event type \"" + type + "\"");
  auto number = [&](const char* key) {
    if (!j.contains(key) || !j[key].is_number())
      throw std::runtime_error("a \"" + type + "\" event needs a number \"" + key + "\"");
    return j[key].get<float>();
  };
  switch (e.type) {
    case InputEvent::Type::FingerDown:
    case InputEvent::Type::FingerMove:
    case InputEvent::Type::FingerUp:
      e.fingerId = static_cast<int>(number("id"));
      e.position = {number("x"), number("y")};
      break;
    case InputEvent::Type::FingerCancel:
      e.fingerId = static_cast<int>(number("id"));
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

const std::vector<InputEvent>& InputRecording::eventsAt(int64_t frame) const {
  auto it = frames_.find(frame);
  return it == frames_.end() ? noEvents() : it->second;
}

void InputRecording::add(int64_t frame, InputEvent event) {
  frames_[frame].push_back(std::move(event));
}

void InputRecording::add(int64_t frame, const std::vector<InputEvent>& events) {
  if (events.empty()) return;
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
  out += header.dump() + "\n";
  for (auto& [frame, events] : frames_) {
    Json line;
    line["frame"] = frame;
    line["events"] = Json::array();
    for (auto& e : events) line["events"].push_back(eventToJson(e));
    out += line.dump() + "\n";
  }
  return out;
}

InputRecording InputRecording::fromJsonLines(const std::string& text, const std::string& name) {
  InputRecording r;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool headerSeen = false;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error(name + ":" + std::to_string(number) + ": " + why);
    };
    Json j;
    try {
      j = Json::parse(line);
    } catch (const Json::parse_error&) {
      fail("not a JSON line");
    }
    try {
      if (!headerSeen) {
        if (!j.is_object() || j.value("format", "") != "panroll-input")
          fail("the first line must be the header {\"format\":\"panroll-input\",...}");
        if (j.value("version", 0) != 1) fail("only version 1 recordings are understood");
        r.frameTime = j.value("frameTime", 1.0f / 60.0f);
        r.seed = j.value("seed", 12345u);
        r.scene = j.value("scene", "");
        headerSeen = true;
        continue;
      }
      if (!j.is_object() || !j.contains("frame") || !j["frame"].is_number_integer() ||
          !j.contains("events") || !j["events"].is_array())
        fail("a frame line is {\"frame\": n, \"events\": [...]}");
      int64_t frame = j["frame"].get<int64_t>();
      for (auto& e : j["events"]) r.add(frame, eventFromJson(e));
    } catch (const std::runtime_error& e) {
      std::string what = e.what();
      if (what.rfind(name + ":", 0) == 0) throw;
      fail(what);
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
  s << in.rdbuf();
  return fromJsonLines(s.str(), filePath);
}

bool InputRecording::operator==(const InputRecording& o) const {
  if (frameTime != o.frameTime || seed != o.seed || scene != o.scene) return false;
  if (frames_.size() != o.frames_.size()) return false;
  for (auto a = frames_.begin(), b = o.frames_.begin(); a != frames_.end(); ++a, ++b) {
    if (a->first != b->first || a->second.size() != b->second.size()) return false;
    for (size_t i = 0; i < a->second.size(); ++i)
      if (!sameEvent(a->second[i], b->second[i])) return false;
  }
  return true;
}

}  // namespace engine
