#pragma once
// Audio sources and the listener. A source's state (playing, position, loop, volume) is
// kept in real time by the audio module whether or not a device is open, so headless runs
// see the same isPlaying() as a window; with a device the mixer plays what the sources say.
#include "engine/asset.h"
#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/component.h"
#include "engine/runtime.h"

namespace engine {

using audio::AudioClip;

class AudioSource : public Component {
 public:
  AssetRef<AudioClip> clip;
  bool playOnAwake = true;
  bool loop = false;
  float volume = 1;
  bool mute = false;

  // From the start of the clip; a source that is playing starts over.
  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  float time() const { return float(time_); }  // seconds into the clip
  const AudioClip* currentClip() const { return clip.get(); }
  // A different clip stops the source first.
  void setClip(AssetRef<AudioClip> c);
  void setVolume(float v) { volume = v; }
  void setLoop(bool l) { loop = l; }

  // Moves the play position on by `seconds` of real time (the audio module does it).
  void advance(double seconds);
  void syncOutput();

 protected:
  void onCreated() override;
  void onActiveChanged(bool active) override;
  void onDestroyed() override;

 private:
  bool playing_ = false;
  double time_ = 0;
  audio::Mixer::VoiceId voice_ = 0;
  float sentVolume_ = -1;
  bool sentLoop_ = false;
};

// What hears the sources: without an active listener nothing is audible.
class AudioListener : public Component {
 public:
  float volume = 1;

 protected:
  void onActiveChanged(bool active) override;
};

class AudioModule : public EngineModule {
 public:
  // The mixer a device pulls from; null (headless) keeps the state only.
  static void setOutput(audio::Mixer* mixer);
  static audio::Mixer* output();

  void onLateUpdate() override;
  void onSceneUnloading() override;
};

// Registers AudioSource and AudioListener (called by registerEngineTypes).
void registerAudioTypes(ComponentRegistry& registry);

}  // namespace engine
