#include "engine/backend/sdl/audio_device.h"

#include <fmt/format.h>
#if PANROLL_HAS_ALSA
#include <alsa/asoundlib.h>
#endif

#include "engine/audio/audio.h"
#include "engine/log.h"

namespace engine::sdl {
namespace {

#if PANROLL_HAS_ALSA
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

AudioDevice::AudioDevice() {
#if PANROLL_HAS_ALSA
  // Without a sound card ALSA prints its configuration errors; SDL's error says enough.
  snd_lib_error_set_handler(quietAlsa);
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::instance().warning(fmt::format("audio: no sound ({})", SDL_GetError()));
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    Log::instance().warning(fmt::format("audio: cannot open a device ({})", SDL_GetError()));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  mixer_ = std::make_unique<audio::Mixer>(have.freq);
  AudioModule::setOutput(mixer_.get());
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  if (AudioModule::output() == mixer_.get()) AudioModule::setOutput(nullptr);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::callback(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  device->mixer_->mix(reinterpret_cast<float*>(stream), std::size_t(bytes) / (2 * sizeof(float)));
}

}  // namespace engine::sdl
