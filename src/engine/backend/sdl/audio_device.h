#pragma once
// The SDL audio device: 48 kHz float stereo pulled from the engine's mixer on SDL's audio
// thread. Without a usable device (no sound card, SDL_AUDIODRIVER=dummy still works) the
// game runs silent and says so once in the log.
#include <SDL.h>

#include <memory>

#include "engine/audio/mixer.h"

namespace engine::sdl {

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool isOpen() const { return device_ != 0; }
  audio::Mixer* mixer() { return mixer_.get(); }

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<audio::Mixer> mixer_;
};

}  // namespace engine::sdl
