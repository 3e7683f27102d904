#pragma once
// The SDL audio device: 48 kHz float stereo pulled from the engine's mixer on SDL's audio
// thread. Without a usable device (no sound card, SDL_AUDIODRIVER=dummy still works) the
// game runs silent and says so once in the log.
//
// SDL's audio start-up and the device's opening take up to a tenth of a second where no
// sound server answers, so they run on a worker thread: the game starts silent, and poll()
// (once per frame) starts the sound once the device is open. The browser opens it at once.
#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/mixer.h"

namespace engine::sdl {

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // On the main thread: once the opening has ended, hands the mixer to the audio module and
  // starts the device, or logs why there is no sound. True once the device plays.
  bool poll();
  // Waits for the opening to end, then polls.
  bool waitUntilOpen();
  bool isOpen() const { return playing_; }
  audio::Mixer* mixer() { return playing_ ? mixer_.get() : nullptr; }
  // For a process that exits without tearing down: stops the sound now and leaves a device
  // still opening to the exit (it never starts). The object must then not be destroyed.
  void abandon();

 private:
  enum State { Opening, Open, Failed };
  void open();  // on the worker
  static void callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<audio::Mixer> mixer_;
  std::string failure_;  // written by the worker before it publishes Failed
  std::atomic<int> state_{Opening};
  bool playing_ = false, settled_ = false;
  std::thread opener_;
};

}  // namespace engine::sdl
