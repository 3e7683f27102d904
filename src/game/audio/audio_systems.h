#pragma once
// Sound and music channels: 16 sound channels and 4 music channels (the main track and three
// side tracks for the jingles) made once under "[AudioChannels]", requests as Audio entities
// that carry a clip, and the main track ducked while a side track plays. Fades and the side
// tracks' countdown run in game time.
#include <random>

#include "engine/audio/audio.h"
#include "game/config/config.h"
#include "game/generated/contexts.h"

namespace game {

// A clip of the configuration, loaded through the resources; empty for an empty path.
engine::AssetRef<engine::audio::AudioClip> loadAudioClip(const AudioClipPath& path);

namespace audio {

// All its work happens in its constructor: the later members look its entities up when
// they are constructed.
class InitializeSystem : public ecs::IInitializeSystem {
 public:
  explicit InitializeSystem(Contexts& contexts);
  void initialize() override {}
};

}  // namespace audio

// One request per run on a State flag, however many entities were collected.
class MusicRequestListenerSystem : public ecs::ReactiveSystem<StateEntity> {
 public:
  MusicRequestListenerSystem(Contexts& contexts, const ecs::Matcher& transition);

 protected:
  bool filter(StateEntity&) override { return true; }
  void act(std::vector<StateEntity*>&) override { request(); }
  virtual void request() = 0;

  Contexts& contexts_;
};

// The main theme, looped at full volume, on entering the main menu.
class PlayMainTrackOnMainMenuListenerSystem : public MusicRequestListenerSystem {
 public:
  explicit PlayMainTrackOnMainMenuListenerSystem(Contexts& contexts);
  void request() override;
};

class PlayMusicWinListenerSystem : public MusicRequestListenerSystem {
 public:
  explicit PlayMusicWinListenerSystem(Contexts& contexts);
  void request() override;
};

class PlayMusicFailListenerSystem : public MusicRequestListenerSystem {
 public:
  explicit PlayMusicFailListenerSystem(Contexts& contexts);
  void request() override;
};

// Moves every fading channel one step towards its target; the last step lands on it.
class FadeVolumeSystem : public ecs::IExecuteSystem {
 public:
  explicit FadeVolumeSystem(Contexts& contexts);
  void execute() override;

 private:
  ecs::Group<AudioEntity>& fading_;
  std::vector<AudioEntity*> buffer_;
};

// Counts the side tracks down in game time; when one ends the main track comes back.
class SideTrackClipLengthSystem : public ecs::IExecuteSystem {
 public:
  explicit SideTrackClipLengthSystem(Contexts& contexts);
  void execute() override;

 private:
  Contexts& contexts_;
  ecs::Group<AudioEntity>& playing_;
  std::vector<AudioEntity*> buffer_;
};

// A reactive system on one Audio request component; every collected request is acted on.
class AudioRequestListenerSystem : public ecs::ReactiveSystem<AudioEntity> {
 public:
  AudioRequestListenerSystem(Contexts& contexts, const ecs::Matcher& request)
      : ecs::ReactiveSystem<AudioEntity>(contexts.audio, request), contexts_(contexts) {}

 protected:
  bool filter(AudioEntity&) override { return true; }

  Contexts& contexts_;
};

// Serves the last main-track request of the run and destroys every one collected, so that
// two requests in one frame leave none stranded.
class RequestPlayMainTrackMusicListenerSystem : public AudioRequestListenerSystem {
 public:
  explicit RequestPlayMainTrackMusicListenerSystem(Contexts& contexts);

 protected:
  void act(std::vector<AudioEntity*>& entities) override;
};

// Plays each side-track request on the next side channel in turn and ducks the main track.
class RequestPlaySideTrackMusicListenerSystem : public AudioRequestListenerSystem {
 public:
  explicit RequestPlaySideTrackMusicListenerSystem(Contexts& contexts);

 protected:
  void act(std::vector<AudioEntity*>& entities) override;
};

// Turns a fade request into a per-frame step for the current frame's game-time step.
class RequestFadeVolumeSystem : public AudioRequestListenerSystem {
 public:
  explicit RequestFadeVolumeSystem(Contexts& contexts);

 protected:
  void act(std::vector<AudioEntity*>& entities) override;
};

class MusicGroupSystems : public ecs::Systems {
 public:
  explicit MusicGroupSystems(Contexts& contexts);
};

// Plays each sound request on the next sound channel in turn, cutting off what it played.
class RequestPlaySoundListenerSystem : public AudioRequestListenerSystem {
 public:
  explicit RequestPlaySoundListenerSystem(Contexts& contexts);

 protected:
  void act(std::vector<AudioEntity*>& entities) override;
};

class RequestStopPlaySoundListenerSystem : public AudioRequestListenerSystem {
 public:
  explicit RequestStopPlaySoundListenerSystem(Contexts& contexts);

 protected:
  void act(std::vector<AudioEntity*>& entities) override;
};

// A random sound effect when a game starts. The pick draws from a stream of its own, seeded
// from the run's seed, so that sounds never shift the game's random sequence.
class PlaySoundEffectListenerSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit PlaySoundEffectListenerSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity&) override { return true; }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  std::mt19937 random_;
};

class SoundsGroupSystems : public ecs::Systems {
 public:
  explicit SoundsGroupSystems(Contexts& contexts);
};

class AudioGroupSystems : public ecs::Systems {
 public:
  explicit AudioGroupSystems(Contexts& contexts);
};

}  // namespace game
