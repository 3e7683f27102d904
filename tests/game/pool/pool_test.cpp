// The object pool: spawning and reuse (last released first), lifetimes in game time, release
// in the marking frame, double returns, unpooled objects, and scenes that go.
#include <gtest/gtest.h>

#include "../game_fixture.h"
#include "engine/anim/particles.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/pool/pool.h"

namespace game {
namespace {

// Each test works on a fresh set of systems and two templates: spark, whose root can be pooled,
// and plain, whose root cannot.
struct PoolTest : ::testing::Test, gametest::GameFixture {
  ecs::Systems schedule;
  engine::PrefabRef spark, plain;

  PoolTest() {
    // The files must be written before ref() loads them below.
    assets.write("prefabs/spark.json", R"({"name": "Spark", "components": [
      {"type": "PooledEffect"},
      {"type": "ParticleSystem", "playOnAwake": true, "burstCount": 5, "startLifetime": 0.5}]})");
    assets.write("prefabs/plain.json", R"({"name": "Plain"})");
    spark = ref("prefabs/spark.json");
    plain = ref("prefabs/plain.json");
    // The order matters: the pool acts on requests and marks, the events then tell the listeners,
    // and the cleanup comes last.
    schedule.add<PoolSystemGroup>(contexts());
    schedule.add<GameEventSystems>(contexts());
    schedule.add<GameCleanupSystems>(contexts());
  }
  // The fixture frees the contexts before the scene: unbind first, as the driver does.
  ~PoolTest() override { forgetPooledEntities(); }
  engine::PrefabRef ref(const std::string& path) {
    return {path, runtime->resources().load<engine::Prefab>(path)};
  }
  GamePoolService& pool() { return GamePoolService::Instance(); }
  // One frame of `dt` real seconds: the clock moves, then the pool, events and cleanup run.
  void step(float dt = 1.0f / 60.0f) {
    runtime->frame(dt);
    schedule.execute();
    schedule.cleanup();
  }
  // Only creates the entity with its position and the request; the object itself appears in the
  // next step().
  GameEntity& request(float lifeTime, engine::Vector3 at = {}) {
    return gameContext().createEntity()->AddTransformPosition(at).AddPoolTemplateToIntantiate(
        spark, lifeTime);
  }
  // Objects waiting in the pool are inactive and destroyed ones may linger in the scene, so both
  // are left out of the count.
  int active(const std::string& name) {
    int n = 0;
    for (auto* o : engine::Scene::current().objects())
      n += o->name() == name && o->activeInHierarchy() && !o->destroyRequested();
    return n;
  }
  // Finds the object from the entity's side by searching the scene, and gives nullptr when nothing
  // is bound to it.
  SceneScriptAdv* boundTo(GameEntity& entity) {
    for (auto* s : engine::Scene::current().findObjectsOfType<SceneScriptAdv>(true))
      if (s->gameEntity == &entity) return s;
    return nullptr;
  }
};

TEST_F(PoolTest, TwoSpawnsCloneTwiceAndAfterTheirReturnAreReusedLastReleasedFirst) {
  SceneScriptAdv& a = pool().SpawnObject(spark, "");
  SceneScriptAdv& b = pool().SpawnObject(spark, "");
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a.gameObject().name(), "Spark");
  EXPECT_TRUE(a.gameObject().activeSelf());
  EXPECT_EQ(a.transform().parent()->gameObject().name(), "MainPoolParent");
  pool().ReturnToPool(a);
  // Returned after a, so b is handed out first below.
  pool().ReturnToPool(b);
  EXPECT_FALSE(a.gameObject().activeSelf());
  EXPECT_EQ(pool().waiting("Spark"), 2u);
  EXPECT_EQ(&pool().SpawnObject(spark, ""), &b);
  EXPECT_EQ(&pool().SpawnObject(spark, ""), &a);
  EXPECT_EQ(pool().ToString(), "GamePool: MainPool");
}

TEST_F(PoolTest, ReturningAnObjectTwiceChangesNothing) {
  SceneScriptAdv& a = pool().SpawnObject(spark, "");
  pool().ReturnToPool(a);
  pool().ReturnToPool(a);
  // A second entry would make this 2, and the same object would then be given to two users at
  // once.
  EXPECT_EQ(pool().waiting("Spark"), 1u);
  EXPECT_EQ(&pool().SpawnObject(spark, ""), &a);
  EXPECT_NE(&pool().SpawnObject(spark, ""), &a);  // nothing left: a new clone
}

// The pool files an object under the name it has when it returns, not under its template. A Flash
// made from spark is therefore not found by a later request for Spark, which clones a new one.
TEST_F(PoolTest, ARenamedObjectGoesBackUnderItsNewName) {
  SceneScriptAdv& a = pool().SpawnObject(spark, "Flash");
  pool().ReturnToPool(a);
  EXPECT_EQ(pool().waiting("Flash"), 1u);
  EXPECT_EQ(pool().waiting("Spark"), 0u);
  EXPECT_NE(&pool().SpawnObject(spark, ""), &a);
}

TEST_F(PoolTest, ATemplateWithoutAPoolableRootIsRefusedAndLeavesNothing) {
  const size_t before = engine::Scene::current().objectCount();
  EXPECT_FALSE(isPoolable(*plain));
  EXPECT_TRUE(isPoolable(*spark));
  try {
    pool().SpawnObject(plain, "");
    FAIL() << "a plain prefab was pooled";
  } catch (const std::invalid_argument& e) {
    // The message has to name the template, so that a wrong prefab can be found from the error
    // alone.
    EXPECT_NE(std::string(e.what()).find("prefabs/plain.json"), std::string::npos) << e.what();
  }
  // Removes what was marked for destruction first, so the count shows only what the refused spawn
  // really left behind.
  engine::Scene::current().flushDestroyed();
  EXPECT_LE(engine::Scene::current().objectCount(), before + 1);  // the pool's parent at most
}

TEST_F(PoolTest, ARequestSpawnsBindsAndPlacesTheEffect) {
  GameEntity& e = request(0, {3, 4, 5});
  step();
  SceneScriptAdv* object = boundTo(e);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(e.isPoolObject());
  // A lifetime of 0 means no end, so no lifetime is put on the entity.
  EXPECT_FALSE(e.hasPoolObjectLifeTime());
  EXPECT_FALSE(e.hasPoolTemplateToIntantiate());  // a one-frame request
  // The link goes both ways: the script knows its entity, and the game object leads back to the
  // same one.
  EXPECT_EQ(object->gameObject().entity(), &e);
  EXPECT_EQ(object->transform().position(), engine::Vector3(3, 4, 5));
  auto* particles = object->gameObject().getComponent<engine::ParticleSystem>();
  // The point lies about 7.07 from the origin, so particles let out before the object was placed
  // would fail this by far.
  for (const auto& p : particles->particles())
    EXPECT_LT((p.position - engine::Vector3(3, 4, 5)).magnitude(), 0.5f);
}

// A gate's burst: a presentation object from the pool, tinted, with no Game entity and no
// change to the state hash; back in the pool once its particles are done, reused after.
TEST_F(PoolTest, APresentationBurstLeavesTheGameAloneAndReturnsWhenItsParticlesAreDone) {
  assets.write("prefabs/burst.json", R"({"name": "Burst", "presentation": true, "components": [
    {"type": "PresentationBurst"},
    {"type": "ParticleSystem", "playOnAwake": false, "duration": 0.05, "burstCount": 6,
     "startLifetime": 0.3,
     "startColor": "#FFFFFF80"}]})");
  const engine::PrefabRef burst = ref("prefabs/burst.json");
  // One step before the measurements, so that the hash and the entity count are taken from a world
  // that has already run.
  step();
  const uint64_t hash = runtime->stateHash();
  const size_t entities = gameContext().getEntities().size();
  const engine::Color green{0.2f, 0.9f, 0.5f, 1};
  // The tint is lent by pointer; the later call goes without one.
  playPresentationBurst(burst, {1, 2, 3}, &green);
  step();
  EXPECT_EQ(active("Burst"), 1);
  auto* made = engine::Scene::current().findObjectOfType<PresentationBurst>();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->gameObject().presentation());
  EXPECT_EQ(made->transform().position(), (engine::Vector3{1, 2, 3}));
  auto* particles = made->gameObject().getComponent<engine::ParticleSystem>();
  EXPECT_EQ(particles->particleCount(), 6);
  EXPECT_FLOAT_EQ(particles->startColor.g, 0.9f);
  // The tint's own alpha is 1 and is not taken. The 80 in the template's color is 128 of 255,
  // about 0.5.
  EXPECT_FLOAT_EQ(particles->startColor.a, 128.0f / 255) << "the prefab's alpha stays";
  EXPECT_EQ(gameContext().getEntities().size(), entities);
  EXPECT_EQ(runtime->stateHash(), hash);
  step();
  EXPECT_EQ(active("Burst"), 1) << "its particles still fly";
  // Half a second is more than the 0.3 s a particle lives, so none is left when the next step
  // looks.
  particles->advance(0.5f);  // this runtime has no animation module to age them
  step();
  EXPECT_EQ(active("Burst"), 0);
  EXPECT_EQ(pool().waiting("Burst"), 1u);
  playPresentationBurst(burst, {});
  // Nothing waits any more, so the object was taken from the pool and not cloned again.
  EXPECT_EQ(pool().waiting("Burst"), 0u) << "reused";
  EXPECT_THROW(playPresentationBurst(spark, {}), std::invalid_argument)
      << "an effect with a Game entity is no burst";
}

TEST_F(PoolTest, WithLifetimeZeroTheObjectStaysUntilOtherCodeMarksIt) {
  GameEntity& e = request(0);
  // Ten seconds of frames at the default step.
  for (int i = 0; i < 600; ++i) step();
  EXPECT_EQ(active("Spark"), 1);
  // The mark set here is handled within the next step: the object is back in the pool after that
  // one frame.
  e.isDestroySceneObject(true);
  step();
  EXPECT_EQ(active("Spark"), 0);
  EXPECT_EQ(pool().waiting("Spark"), 1u);
}

TEST_F(PoolTest, ALifetimeOfOnePointFiveEndsInTheFrameTheSummedTimesReachIt) {
  // Frames of 0.25 s, counting the frame of the spawn: the sixth reaches 1.5 s.
  GameEntity& e = request(1.5f);
  // After five frames the sum is 1.25 s, still short of the 1.5 s asked for.
  for (int frame = 1; frame <= 5; ++frame) {
    step(0.25f);
    EXPECT_EQ(active("Spark"), 1) << "frame " << frame;
  }
  step(0.25f);
  EXPECT_EQ(active("Spark"), 0);
  EXPECT_EQ(pool().waiting("Spark"), 1u);
  EXPECT_FALSE(e.isEnabled());  // the entity went at the end of that frame
}

TEST_F(PoolTest, AnObjectBoundWithoutPoolObjectIsDestroyedNotPooled) {
  GameEntity& e = *gameContext().createEntity();
  SceneScriptAdv& object = pool().SpawnObject(spark, "");
  // Taken while the object lives; it is the only way left to ask about it once it is gone.
  engine::Handle<engine::GameObject> handle(object.gameObject());
  // Binding by hand skips the request, so the entity never becomes a pool object. The same mark
  // that returns a pooled object therefore destroys this one.
  object.Init(e);
  e.isDestroySceneObject(true);
  step();
  step();
  EXPECT_FALSE(handle);
  EXPECT_EQ(pool().waiting("Spark"), 0u);
}

TEST_F(PoolTest, ObjectsThatGoWithTheirSceneAreForgottenAndCloneAnew) {
  GameEntity& e = request(0);
  step();
  SceneScriptAdv* first = boundTo(e);
  ASSERT_NE(first, nullptr);
  engine::Handle<SceneScriptAdv> old(first);
  // Destroys the objects behind the pool's back, the pool's parent among them, so the next spawn
  // has to make both anew.
  engine::Scene::current().destroyAll();
  EXPECT_FALSE(old);
  EXPECT_FALSE(e.hasDestroySceneObjectListener());  // the destroyed object unsubscribed
  SceneScriptAdv& again = pool().SpawnObject(spark, "");
  EXPECT_EQ(again.transform().parent()->gameObject().name(), "MainPoolParent");
  // The entity outlives its object. Marking it now must find no listener, as a call into the
  // destroyed script would be an error.
  e.isDestroySceneObject(true);
  EXPECT_NO_THROW(step());
}

}  // namespace
}  // namespace game
