/*
 * Plays music and sounds through a fixed set of audio sources, driven by entities in the audio
 * context. InitializeSystem creates the listener and one entity per channel; after that, systems
 * that react to game state only create request entities, and the request listeners play them and
 * destroy them. Side tracks and sounds take their channels in turn, using indices kept on the
 * listener entity. A side track also fades the main track when it starts and again when it ends,
 * through a fade request placed on the main channel.
 */
#include "game/audio/audio_systems.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/object.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace game {

namespace {

using Clip = engine::AssetRef<engine::audio::AudioClip>;

// The channel indices live on this entity, so no side track or sound can be placed without it.
AudioEntity& listenerEntity(AudioContext& audio) {
  AudioEntity* listener = audio.getGroup(AudioMatcher::AudioListener()).getSingleEntity();
  if (!listener) throw std::logic_error("audio: there is no listener entity; is the audio built?");
  return *listener;
}

// Matches the one music channel that InitializeSystem marks as main; the side channels lack that
// mark.
AudioEntity& mainTrackChannel(AudioContext& audio) {
  AudioEntity* channel = audio
                             .getGroup(AudioMatcher::AllOf(
                                 {AudioMatcher::MusicChannel(), AudioMatcher::MainTrackMusic()}))
                             .getSingleEntity();
  if (!channel) throw std::logic_error("audio: there is no main track channel");
  return *channel;
}

// The channel's source; its object is part of the listener and lives as long as it.
engine::AudioSource& source(const engine::Handle<engine::AudioSource>& channel) {
  if (!channel) throw std::logic_error("audio: a channel's audio source is gone");
  return *channel;
}

// Win, fail and effect requests carry no volume and rely on this default of full volume.
float requestVolume(const AudioEntity& request) {
  return request.hasVolume() ? request.volume().value : 1.0f;
}

// Stops what the source plays and starts the request's clip with its loop and volume.
void playOn(engine::AudioSource& channel, const Clip& clip, const AudioEntity& request) {
  if (channel.isPlaying()) channel.stop();
  channel.setClip(clip);
  channel.setLoop(request.isLoop());
  channel.setVolume(requestVolume(request));
  channel.play();
}

const AudioSettings& settings() {
  return *RootConfig::Instance().audioSettings;
}

}  // namespace

// An empty path gives an empty clip without asking the resources, so an unset sound in the
// settings is not a load error.
Clip loadAudioClip(const AudioClipPath& path) {
  if (path.empty()) return {};
  return {path, engine::Resources::current().load<engine::audio::AudioClip>(path)};
}

// --- channels ---------------------------------------------------------------------------

audio::InitializeSystem::InitializeSystem(Contexts& contexts) {
  AudioContext& audio = contexts.audio;
  engine::Scene& scene = engine::Scene::current();
  engine::GameObject& root = scene.createObject(AudioSettings::AudioListenerObjectName);
  root.addComponent<engine::AudioListener>();
  // The two indices count differently: sounds from 0, side tracks from 1.
  audio.createEntity()
      ->AddAudioListener(engine::Handle<engine::GameObject>(root))
      .AddSoundChannelIndex(0)
      .AddSideMusicChannelIndex(1);

  // Puts all sources of one kind on a single child of the listener object and gives each its own
  // entity, which the callback fills in.
  auto addChannels = [&](const char* name, int count, auto&& makeEntity) {
    engine::GameObject& holder = scene.createObject(name, &root.transform());
    for (int i = 0; i < count; ++i) {
      auto& channel = holder.addComponent<engine::AudioSource>();
      // A source stays silent until playOn starts it.
      channel.playOnAwake = false;
      channel.loop = false;
      makeEntity(*audio.createEntity(), engine::Handle<engine::AudioSource>(channel), i);
    }
  };
  addChannels(AudioSettings::SoundChannelsObjectName, AudioSettings::SoundChannelsCount,
              [](AudioEntity& e, engine::Handle<engine::AudioSource> channel, int) {
                e.AddSoundChannel(std::move(channel)).AddVolume(1);
              });
  addChannels(AudioSettings::MusicChannelsObjectName, AudioSettings::MusicChannelsCount,
              [](AudioEntity& e, engine::Handle<engine::AudioSource> channel, int i) {
                e.AddMusicChannel(std::move(channel)).AddVolume(1);
                // The first music channel is the main track and the rest are side tracks, so n
                // music channels leave n - 1 for side tracks.
                if (i == 0) {
                  e.isMainTrackMusic(true);
                } else {
                  e.isSideTrackMusic(true);
                }
              });
}

// --- music requests ---------------------------------------------------------------------

MusicRequestListenerSystem::MusicRequestListenerSystem(Contexts& contexts,
                                                       const ecs::Matcher& transition)
    : ecs::ReactiveSystem<StateEntity>(contexts.state, transition), contexts_(contexts) {}

PlayMainTrackOnMainMenuListenerSystem::PlayMainTrackOnMainMenuListenerSystem(Contexts& contexts)
    : MusicRequestListenerSystem(contexts, StateMatcher::MainMenu()) {}

// Only asks for the theme; RequestPlayMainTrackMusicListenerSystem decides whether it has to start
// or is already playing.
void PlayMainTrackOnMainMenuListenerSystem::request() {
  contexts_.audio.createEntity()
      ->AddRequestPlayMainTrackMusic(loadAudioClip(settings().MainThemeMusic()))
      .isLoop(true)
      .AddVolume(1);
}

PlayMusicWinListenerSystem::PlayMusicWinListenerSystem(Contexts& contexts)
    : MusicRequestListenerSystem(contexts, StateMatcher::Victory()) {}

// No loop flag is set, so the track plays once, and SideTrackClipLengthSystem notices its end.
void PlayMusicWinListenerSystem::request() {
  contexts_.audio.createEntity()->AddRequestPlaySideTrackMusic(
      loadAudioClip(settings().WinMusic()));
}

PlayMusicFailListenerSystem::PlayMusicFailListenerSystem(Contexts& contexts)
    : MusicRequestListenerSystem(contexts, StateMatcher::Defeat()) {}

void PlayMusicFailListenerSystem::request() {
  contexts_.audio.createEntity()->AddRequestPlaySideTrackMusic(
      loadAudioClip(settings().FailMusic()));
}

// --- fades and side tracks --------------------------------------------------------------

FadeVolumeSystem::FadeVolumeSystem(Contexts& contexts)
    : fading_(contexts.audio.getGroup(AudioMatcher::FadeVolume())) {}

void FadeVolumeSystem::execute() {
  // The loop works on a separate list because removing FadeVolume changes the group.
  fading_.getEntities(buffer_);
  for (AudioEntity* channel : buffer_) {
    // Copied, because the target is still read after the component has been removed.
    const FadeVolumeComponent fade = channel->fadeVolume();
    float volume = channel->volume().value + fade.step;
    const float sign = fade.step >= 0 ? 1.0f : -1.0f;
    // Multiplying by the sign makes one test serve both directions. From 1.0 towards 0.2 in steps
    // of -0.3 the volume goes 0.7, 0.4, 0.1; the last is past the target, so it is set to exactly
    // 0.2 and the fade ends.
    if ((volume - fade.value) * sign >= 0) {
      channel->RemoveFadeVolume();
      volume = fade.value;
    }
    // The source and the component get the same value, as the next step starts from the component.
    source(channel->musicChannel().value).setVolume(volume);
    channel->ReplaceVolume(volume);
  }
}

SideTrackClipLengthSystem::SideTrackClipLengthSystem(Contexts& contexts)
    : contexts_(contexts), playing_(contexts.audio.getGroup(AudioMatcher::ClipLength())) {}

// ClipLength holds the seconds left to play. A clip of 2 seconds with frames of 0.5 goes 1.5, 1.0,
// 0.5, 0, and on the fourth pass the main track is asked to fade with the FadeOut settings. The
// FadeIn settings belong to the start of a side track.
void SideTrackClipLengthSystem::execute() {
  const float step = engine::Time::deltaTime();
  playing_.getEntities(buffer_);
  for (AudioEntity* channel : buffer_) {
    const float left = channel->clipLength().value - step;
    if (left <= 0) {
      // Replaced, not added: a side track ending in the frame another starts is one fade.
      mainTrackChannel(contexts_.audio)
          .ReplaceRequestFadeVolume(settings().FadeOutTime(), settings().FadeOutVolume());
      channel->RemoveClipLength();
    } else {
      channel->ReplaceClipLength(left);
    }
  }
}

RequestPlayMainTrackMusicListenerSystem::RequestPlayMainTrackMusicListenerSystem(Contexts& contexts)
    : AudioRequestListenerSystem(contexts, AudioMatcher::RequestPlayMainTrackMusic()) {}

void RequestPlayMainTrackMusicListenerSystem::act(std::vector<AudioEntity*>& entities) {
  // When several requests arrive together the last one wins; the others are destroyed unplayed.
  AudioEntity* last = nullptr;
  for (AudioEntity* entity : entities)
    if (entity->hasRequestPlayMainTrackMusic()) last = entity;
  if (last) {
    engine::AudioSource& channel = source(mainTrackChannel(contexts_.audio).musicChannel().value);
    // A reference into the request, so the requests may be destroyed only after playOn.
    const Clip& clip = last->requestPlayMainTrackMusic().value;
    // The theme already playing goes on as it is, at the volume its fades left.
    if (!(channel.isPlaying() && channel.currentClip() == clip.get())) playOn(channel, clip, *last);
  }
  for (AudioEntity* entity : entities)
    if (entity->isEnabled()) entity->destroy();
}

RequestPlaySideTrackMusicListenerSystem::RequestPlaySideTrackMusicListenerSystem(Contexts& contexts)
    : AudioRequestListenerSystem(contexts, AudioMatcher::RequestPlaySideTrackMusic()) {}

void RequestPlaySideTrackMusicListenerSystem::act(std::vector<AudioEntity*>& entities) {
  AudioContext& audio = contexts_.audio;
  AudioEntity& listener = listenerEntity(audio);
  auto sideChannels = audio
                          .getGroup(AudioMatcher::AllOf(
                              {AudioMatcher::MusicChannel(), AudioMatcher::SideTrackMusic()}))
                          .getEntities();
  for (AudioEntity* request : entities) {
    if (!request->hasRequestPlaySideTrackMusic()) continue;
    // Counts from 1, hence the range check and the k - 1 below.
    const int k = listener.sideMusicChannelIndex().value;
    if (k < 1 || k > static_cast<int>(sideChannels.size()))
      throw std::out_of_range(fmt::format("audio: side channel {} of {}", k, sideChannels.size()));
    AudioEntity& channel = *sideChannels[static_cast<size_t>(k - 1)];
    const Clip clip = request->requestPlaySideTrackMusic().value;
    playOn(source(channel.musicChannel().value), clip, *request);
    // Replacing also restarts the countdown of a channel that was still playing, so the track cut
    // off causes no fade of its own. An empty clip gets length 0 and ends on the next countdown.
    channel.ReplaceClipLength(clip ? static_cast<float>(clip->length()) : 0.0f);
    request->destroy();
    // Goes 1, 2, 3 and back to 1, so a new track takes the channel used longest ago.
    listener.ReplaceSideMusicChannelIndex(k + 1 > 3 ? 1 : k + 1);
    mainTrackChannel(audio).ReplaceRequestFadeVolume(settings().FadeInTime(),
                                                     settings().FadeInVolume());
  }
}

RequestFadeVolumeSystem::RequestFadeVolumeSystem(Contexts& contexts)
    : AudioRequestListenerSystem(contexts, AudioMatcher::RequestFadeVolume()) {}

void RequestFadeVolumeSystem::act(std::vector<AudioEntity*>& entities) {
  const float frameStep = engine::Time::deltaTime();
  for (AudioEntity* channel : entities) {
    if (!channel->hasRequestFadeVolume()) continue;
    const RequestFadeVolumeComponent request = channel->requestFadeVolume();
    float step = request.value - channel->volume().value;
    if (request.fadeTime != 0) step = step * frameStep / request.fadeTime;
    channel->ReplaceFadeVolume(step, request.value);
    channel->RemoveRequestFadeVolume();
  }
}

// The order matters. State listeners come first so that their requests are handled in the same
// pass. The countdown precedes the side track listener, so a new track loses no time in its first
// frame and its fade request replaces that of a track ending in the same frame. Fade requests are
// converted last, and their first step is applied in the next pass.
MusicGroupSystems::MusicGroupSystems(Contexts& contexts) {
  add<PlayMainTrackOnMainMenuListenerSystem>(contexts);
  add<PlayMusicWinListenerSystem>(contexts);
  add<PlayMusicFailListenerSystem>(contexts);
  add<FadeVolumeSystem>(contexts);
  add<SideTrackClipLengthSystem>(contexts);
  add<RequestPlayMainTrackMusicListenerSystem>(contexts);
  add<RequestPlaySideTrackMusicListenerSystem>(contexts);
  add<RequestFadeVolumeSystem>(contexts);
}

// --- sounds -----------------------------------------------------------------------------

RequestPlaySoundListenerSystem::RequestPlaySoundListenerSystem(Contexts& contexts)
    : AudioRequestListenerSystem(contexts, AudioMatcher::RequestPlaySound()) {}

void RequestPlaySoundListenerSystem::act(std::vector<AudioEntity*>& entities) {
  AudioContext& audio = contexts_.audio;
  AudioEntity& listener = listenerEntity(audio);
  auto channels = audio.getGroup(AudioMatcher::SoundChannel()).getEntities();
  for (AudioEntity* request : entities) {
    if (!request->hasRequestPlaySound()) continue;
    const int i = listener.soundChannelIndex().value;
    if (i < 0 || i >= static_cast<int>(channels.size()))
      throw std::out_of_range(fmt::format("audio: sound channel {} of {}", i, channels.size()));
    playOn(source(channels[static_cast<size_t>(i)]->soundChannel().value),
           request->requestPlaySound().value, *request);
    request->destroy();
    // Wraps after the last channel: with eight channels, 7 is followed by 0. A sound still playing
    // when its channel comes round again is cut off.
    listener.ReplaceSoundChannelIndex(i + 1 > AudioSettings::SoundChannelsCount - 1 ? 0 : i + 1);
  }
}

RequestStopPlaySoundListenerSystem::RequestStopPlaySoundListenerSystem(Contexts& contexts)
    : AudioRequestListenerSystem(contexts, AudioMatcher::RequestStopPlaySound()) {}

// Stops every sound channel holding the requested clip, compared by asset pointer, so overlapping
// copies of one sound end together.
void RequestStopPlaySoundListenerSystem::act(std::vector<AudioEntity*>& entities) {
  auto channels = contexts_.audio.getGroup(AudioMatcher::SoundChannel()).getEntities();
  for (AudioEntity* request : entities) {
    if (!request->hasRequestStopPlaySound()) continue;
    const engine::audio::AudioClip* clip = request->requestStopPlaySound().value.get();
    for (AudioEntity* channel : channels) {
      engine::AudioSource& s = source(channel->soundChannel().value);
      if (s.currentClip() == clip) s.stop();
    }
    request->destroy();
  }
}

PlaySoundEffectListenerSystem::PlaySoundEffectListenerSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game, GameMatcher::GameStarted()),
      contexts_(contexts),
      random_(engine::Random::seed() ^ 0x5EEDA0D1u) {}

void PlaySoundEffectListenerSystem::act(std::vector<GameEntity*>& entities) {
  for (size_t i = 0; i < entities.size(); ++i) {
    // A null result still creates a request, with an empty clip, and that request takes its turn
    // on a channel like any other.
    const AudioClipPath* clip = settings().SoundFXList(-1, random_);
    contexts_.audio.createEntity()->AddRequestPlaySound(clip ? loadAudioClip(*clip) : Clip{});
  }
}

// Play comes before stop, so a stop request handled in the same pass also ends a sound just
// started. Effect requests are created after the play listener has run and therefore start in the
// next pass.
SoundsGroupSystems::SoundsGroupSystems(Contexts& contexts) {
  add<RequestPlaySoundListenerSystem>(contexts);
  add<RequestStopPlaySoundListenerSystem>(contexts);
  add<PlaySoundEffectListenerSystem>(contexts);
}

// The channels are built in InitializeSystem's constructor, so they exist before the music and
// sound systems are even constructed.
AudioGroupSystems::AudioGroupSystems(Contexts& contexts) {
  add<audio::InitializeSystem>(contexts);
  add<MusicGroupSystems>(contexts);
  add<SoundsGroupSystems>(contexts);
}

}  // namespace game
