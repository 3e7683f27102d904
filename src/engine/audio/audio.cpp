/*
 * Keeps each source's playback on its own clock and mirrors it to an optional mixer, so a clip
 * starts and ends on time even with no output. After the scripts' updates the module advances the
 * active sources in unscaled time and then sends the mixer any changed volume or loop flag. A
 * voice_ of 0 means the source holds no mixer voice.
 */
#include "engine/audio/audio.h"

#include <cmath>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace engine {

void registerAudioTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, AudioSource, ENGINE_FIELD(clip), ENGINE_FIELD(playOnAwake),
                   ENGINE_FIELD(loop), ENGINE_FIELD(volume), ENGINE_FIELD(mute));
  ENGINE_COMPONENT(registry, AudioListener, ENGINE_FIELD(volume));
}

namespace {
audio::Mixer* mixer = nullptr;

float listenerVolume(Scene& scene) {
  const auto& listeners = scene.activeList<AudioListener>().items();
  // With no active listener everything is silent; with several, the first in the list decides.
  return listeners.empty() ? 0.0f : listeners.front()->volume;
}
}  // namespace

void AudioModule::setOutput(audio::Mixer* m) {
  mixer = m;
}
audio::Mixer* AudioModule::output() {
  return mixer;
}

void AudioSource::onCreated() {
  if (playOnAwake && clip) play();
}

void AudioSource::onActiveChanged(bool active) {
  gameObject().scene().activeList<AudioSource>().set(this, active);
  if (!active) stop();
}

void AudioSource::onDestroyed() {
  stop();
}

void AudioSource::play() {
  // Ends the voice of an earlier play(), which would otherwise go on sounding with nothing left to
  // stop it.
  stop();
  if (!clip || clip->frames() == 0) return;
  playing_ = true;
  time_ = 0;
  if (mixer) {
    voice_ = mixer->play(clip.asset, loop, mute ? 0.0f : volume);
    // Remembers what the mixer was last told, so syncOutput() sends only changes.
    sentVolume_ = mute ? 0.0f : volume;
    sentLoop_ = loop;
  }
}

void AudioSource::stop() {
  playing_ = false;
  time_ = 0;
  if (voice_ && mixer) mixer->stop(voice_);
  voice_ = 0;
}

void AudioSource::setClip(AssetRef<AudioClip> c) {
  // Assigning the asset already in use does not interrupt playback.
  if (c.asset != clip.asset) stop();
  clip = std::move(c);
}

void AudioSource::advance(double seconds) {
  if (!playing_ || !clip) return;
  time_ += seconds;
  double length = clip->length();
  if (time_ < length) return;
  if (loop && length > 0) {
    // With a 2 second clip, 2.1 becomes 0.1; the voice is left alone because the mixer was told to
    // loop it.
    time_ = std::fmod(time_, length);
  } else {
    playing_ = false;
    time_ = 0;
    voice_ = 0;  // the mixer drops a finished voice itself
  }
}

void AudioSource::syncOutput() {
  if (!mixer) return;
  float v = mute ? 0.0f : volume;
  if (!voice_) {
    // A looping source (the music) that began before the device opened starts now.
    if (playing_ && loop && clip && clip->frames() > 0) {
      voice_ = mixer->play(clip.asset, loop, v);
      sentVolume_ = v;
      sentLoop_ = loop;
    }
    return;
  }
  if (v != sentVolume_) mixer->setVolume(voice_, sentVolume_ = v);
  if (loop != sentLoop_) mixer->setLoop(voice_, sentLoop_ = loop);
}

void AudioListener::onActiveChanged(bool active) {
  gameObject().scene().activeList<AudioListener>().set(this, active);
}

void AudioModule::onLateUpdate() {
  double dt = Time::unscaledDeltaTime();
  auto sources = runtime().scene().activeList<AudioSource>().items();
  for (AudioSource* s : sources) {
    // Advancing first clears the voice of a one-shot that has just ended, so syncOutput() sends
    // nothing to it.
    s->advance(dt);
    s->syncOutput();
  }
  if (mixer) mixer->setMasterVolume(listenerVolume(runtime().scene()));
}

void AudioModule::onSceneUnloading() {
  if (mixer) mixer->stopAll();
}

}  // namespace engine
