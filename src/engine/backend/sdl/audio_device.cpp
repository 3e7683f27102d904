#include "engine/backend/sdl/audio_device.h"

#include <fmt/format.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#if PANROLL_HAS_ALSA
#include <alsa/asoundlib.h>
#endif

#include "engine/audio/audio.h"
#include "engine/log.h"
#include "engine/startup_trace.h"

namespace engine::sdl {
namespace {

#ifdef __EMSCRIPTEN__
// A browser starts an AudioContext only once the page has had a user gesture; one made
// before that stays suspended and earns a console warning. Browsers that do not tell
// (no navigator.userActivation) get it at once, and the page resumes it on a gesture.
// clang-format off
bool pageHadGesture() {
  return EM_ASM_INT({
    if (typeof navigator !== 'object' || !navigator.userActivation) return 1;
    return navigator.userActivation.hasBeenActive ? 1 : 0;
  }) != 0;
}
// clang-format on
#endif

#if PANROLL_HAS_ALSA
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

AudioDevice::AudioDevice() {
#if PANROLL_HAS_ALSA
  // Without a sound card ALSA prints its configuration errors; SDL's error says enough.
  snd_lib_error_set_handler(quietAlsa);
#endif
#ifdef __EMSCRIPTEN__
  if (pageHadGesture()) {
    open();
    poll();
  }  // else poll() opens it after the page's first gesture
#else
  opener_ = std::thread([this] { open(); });
#endif
}

AudioDevice::~AudioDevice() {
  // The worker writes device_ and mixer_, so it must end before they are read.
  if (opener_.joinable()) opener_.join();
  if (!device_) return;
  // Must come before mixer_ is freed, as the callback uses it.
  SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  if (mixer_ && AudioModule::output() == mixer_.get()) AudioModule::setOutput(nullptr);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure_ = fmt::format("audio: no sound ({})", SDL_GetError());
    state_.store(Failed, std::memory_order_release);
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // Only the rate may differ from the request, so callback() can count on float stereo; the mixer
  // takes the rate actually granted.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    failure_ = fmt::format("audio: cannot open a device ({})", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state_.store(Failed, std::memory_order_release);
    return;
  }
  // The device starts paused: the callback does not run before poll() starts it.
  mixer_ = std::make_unique<audio::Mixer>(have.freq);
  state_.store(Open, std::memory_order_release);
}

bool AudioDevice::poll() {
  if (settled_) return playing_;
#ifdef __EMSCRIPTEN__
  if (state_.load(std::memory_order_acquire) == Opening) {
    if (!pageHadGesture()) return false;
    open();
  }
#endif
  int state = state_.load(std::memory_order_acquire);
  if (state == Opening) return false;
  settled_ = true;
  if (opener_.joinable()) opener_.join();
  if (state == Failed) {
    Log::instance().warning(failure_);
    return false;
  }
  AudioModule::setOutput(mixer_.get());
  SDL_PauseAudioDevice(device_, 0);
  playing_ = true;
  startup::mark("audio device open");
  return true;
}

bool AudioDevice::waitUntilOpen() {
  if (opener_.joinable()) opener_.join();
  return poll();
}

void AudioDevice::abandon() {
  if (playing_) {
    SDL_PauseAudioDevice(device_, 1);  // the callback no longer runs once this returns
    if (AudioModule::output() == mixer_.get()) AudioModule::setOutput(nullptr);
    playing_ = false;
  }
  // With this set, poll() returns before it could unpause the device.
  settled_ = true;  // a device that opens later stays paused
  if (opener_.joinable()) opener_.detach();
}

void AudioDevice::callback(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  // A stereo float frame is 8 bytes, so 8192 bytes ask for 1024 frames.
  device->mixer_->mix(reinterpret_cast<float*>(stream), std::size_t(bytes) / (2 * sizeof(float)));
}

}  // namespace engine::sdl
