#!/usr/bin/env python3
"""Writes the level files and the level list: tools/gen_levels.py [--out ASSETS_DIR].

With no arguments it rewrites assets/levels/level*.json and assets/config/level_storage.json;
--out writes the same files under another folder (the regeneration test compares them).
"""
import argparse, json, math, os
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
LANE = 4.0
def P(prefab, name, pos, **kw):
    o = {"prefab": prefab, "name": name, "position": [round(pos[0],2), round(pos[1],2), 0]}
    o.update(kw)
    return o

# The play camera looks down the track nearly level, from just over the height of the balls'
# band and a little to the side, so that every piece in the pan's lane shows on one band of
# the screen at any distance (the pan's guide runs along it), the lanes above and below show
# above and below it, and the rows coming towards the pan show from about 90 units ahead.
# Its FollowPan keeps it at this height over the pan in play. The final camera looks at the
# finish's bowl and scales, where the balls end. Each view: the point it looks at, its
# pitch and yaw (degrees), the distance to that point and where on the 720x1280 screen the
# point shows (fractions of the width from the left and of the height from the bottom).
PLAY_VIEW = dict(look=(0, 1.0), pitch=0, yaw=75, fov=40, distance=20, screen=(0.25, 0.46),
                 near=7, near_fade=(17, 20.5))
FINAL_VIEW = dict(look=(-1.4, -0.6), pitch=10, yaw=-16, fov=55, distance=18, screen=(0.5, 0.45))
# The final camera's dolly pushes it in along its view by the clip's last key: FINAL_VIEW is
# where the push-in ends (the clip's direction matches the view's pitch and yaw).
with open(os.path.join(ASSETS, "prefabs/animations/final_dolly.json")) as clip:
    DOLLY_END = json.load(clip)["tracks"][0]["keys"][-1]["value"]

def view(look, pitch, yaw, fov, distance, screen, near=0.3, near_fade=None, aspect=720 / 1280):
    """The camera position (rig space) and rotation of a view."""
    p, w = math.radians(pitch), math.radians(yaw)
    forward = (math.sin(w) * math.cos(p), -math.sin(p), math.cos(w) * math.cos(p))
    right = (math.cos(w), 0, -math.sin(w))
    up = (math.sin(w) * math.sin(p), math.cos(p), math.cos(w) * math.sin(p))
    t = math.tan(math.radians(fov) / 2)
    sx, sy = (screen[0] - 0.5) * 2 * t * aspect * distance, (screen[1] - 0.5) * 2 * t * distance
    point = (look[0], look[1], 0)
    pos = [round(point[i] - forward[i] * distance - right[i] * sx - up[i] * sy, 2) for i in range(3)]
    return {"position": pos, "rotation": [pitch, yaw, 0]}

def camera_overrides(finish_y, pipe):
    play = view(**PLAY_VIEW)
    final = dict(FINAL_VIEW, look=(FINAL_VIEW["look"][0], finish_y + FINAL_VIEW["look"][1]))
    final_camera = view(**final)
    final_camera["position"] = [round(p - d, 2) for p, d in zip(final_camera["position"], DOLLY_END)]
    # Pieces the world has carried past the pan sweep by close to the play camera: its near
    # plane (7 units) leaves them out, and before that they fade out between 20.5 and 17 units,
    # as they pass the middle of the pan (pieces ahead of it are 20 or more away).
    def lens(v):
        out = {"fieldOfView": v["fov"], "nearClipPlane": v.get("near", 0.3)}
        if "near_fade" in v:
            out["nearFadeStart"], out["nearFadeEnd"] = v["near_fade"]
        return out
    return {"Main/GameObject": play, "Main/Camera": lens(PLAY_VIEW), "Input/GameObject": play,
            "Input/Camera": lens(PLAY_VIEW),
            "Main/FollowPan": {"pan": "Pan", "secondPan": "SecondPan" if pipe else None},
            "FinalDolly/Final/GameObject": final_camera, "FinalDolly/Final/Camera": lens(final)}

class Level:
    def __init__(self, name, speed=6.0, pipe=None):
        self.name, self.speed, self.pipe = name, speed, pipe
        self.pieces = []   # world children
        self.counts = {}
        self.lanes = {0}   # lanes the level uses: the playfield spans them
        self.balls = 1     # the crowd the courses laid so far expect
    def lane(self, k):
        self.lanes.add(k)
        return k*LANE
    def nm(self, base):
        self.counts[base] = self.counts.get(base, 0) + 1
        return f"{base} {self.counts[base]}"
    def gate(self, x, lane, n):
        self.pieces.append(P("prefabs/gate_multiply.json", self.nm(f"Gate x{n}"), (x, self.lane(lane)+1),
            overrides={"MultiplySphere": {"multiplyCount": n}, "Label/TextLabel": {"text": f"x{n}"}}))
    def add(self, x, lane, n):
        self.pieces.append(P("prefabs/gate_add.json", self.nm(f"Gate +{n}"), (x, self.lane(lane)+1),
            overrides={"MultiplySphere": {"increaceCount": n}, "Label/TextLabel": {"text": f"+{n}"}}))
    def wall(self, x, lane, n):
        self.pieces.append(P("prefabs/wall.json", self.nm(f"Wall {n}"), (x, self.lane(lane)+1.1),
            overrides={"Counter/DeleteSphereWall": {"ballCountToDestroyWall": n}, "Counter/Label/TextLabel": {"text": f"-{n}"}}))
    def blocks(self, x, lane):
        for dy in (-1.5, 0, 1.5):
            self.pieces.append(P("prefabs/block.json", self.nm("Block"), (x, self.lane(lane)+1+dy)))
    def zone(self, x, lane, width=3.0):
        self.pieces.append(P("prefabs/removal_zone.json", self.nm("Pit"), (x, self.lane(lane)+1),
            overrides={"BoxCollider": {"size": [width, 4, 3]}},
            children=[{"name": "Look", "scale": [width, 4, 2.4], "components": [
                {"type": "MeshRenderer", "mesh": "Box", "material": "prefabs/materials/zone.json"}]}]))
    def obstacle(self, x, y, h=2.0):
        o = P("prefabs/pan_obstacle.json", self.nm("Obstacle"), (x, y), layer=9,
              overrides={"FailGame": {"world": "World", "firstPan": "Pan",
                                      "secondPan": "SecondPan" if self.pipe else None},
                         "GameObject": {"scale": [1, h/2, 1]}})
        self.pieces.append(o)
    def bouncer(self, x, y):
        self.pieces.append(P("prefabs/bouncer.json", self.nm("Bouncer"), (x, y)))
    def piece(self, prefab, base, x, lane, **kw):
        self.pieces.append(P(prefab, self.nm(base), (x, self.lane(lane)+1), **kw))

    def build(self, length, finish_lane=0):
        L = length
        final_stop = L + 17 + 8
        world_children = list(self.pieces)
        fin_y = self.lane(finish_lane) + 1.2
        # The playfield: the pans' heights, from the lowest lane used to the highest (and the
        # second pan's start in pipe levels). The pans stop at its edges.
        # One lane of room beyond the lanes the pieces use.
        bottom = min(min(self.lanes) - 1, -self.pipe_drop / LANE if self.pipe else 0) * LANE
        top = (max(self.lanes) + 1) * LANE
        # The finish line's victory volume spans the whole playfield and the band the balls
        # ride in above it, so that a ball in the pan crosses it wherever the pan is.
        vic_low, vic_high = bottom - 0.4, top + 2.4
        victory = {"Victory/GameObject": {"position": [4, round((vic_low + vic_high) / 2 - fin_y, 2), 0]},
                   "Victory/BoxCollider": {"size": [3, round(vic_high - vic_low, 2), 3]}}
        world_children.append(P("prefabs/finish.json", "Finish", (L, fin_y), overrides=victory))
        # The world's ground stripes end at x 552; longer levels carry on with their own, as
        # far as the cameras see past the final stop.
        for i in range(100, int((final_stop + 150 + 240) // 8) + 1):
            world_children.append({"name": f"Ground {i}", "position": [-240 + 8 * i, -20, 150],
                "scale": [8, 1, 400], "components": [{"type": "MeshRenderer", "mesh": "Plane",
                "material": "prefabs/materials/" + ("ground" if i % 2 == 0 else "track") + ".json"}]})
        world = {"prefab": "prefabs/world.json", "name": "World",
                 "overrides": {"WorldMove": {"worldSpeed": self.speed, "simpleMove": self.pipe is None},
                               "FinalStop/GameObject": {"position": [final_stop, 0, 0]}},
                 "children": world_children}
        root = {"name": self.name, "components": [{"type": "Playfield", "bottom": bottom, "top": top}],
                "children": []}
        kids = root["children"]
        # The first ball hops on a launch pad until play starts (a ball resting on the pan
        # before the start would never start the world); a zone ahead removes the pad.
        pad = {"name": "LaunchPad", "position": [0, 0.05, 0], "components": [
            {"type": "BoxCollider", "size": [1.2, 0.1, 1.6], "material": "levels/materials/launch_pad.json"},
            {"type": "BallRange"},
            {"type": "MeshRenderer", "mesh": "Box", "material": "prefabs/materials/bouncer.json"}],
            "scale": [1, 1, 1]}
        # Heavy, so the balls cannot push it. (Not the physics reference frame: destroying a
        # level that holds the reference pan crashes the physics module for now.)
        pan_body = {"RigidBody": {"mass": 20000, "isReferenceFrame": False}}
        kids.append(P("prefabs/pan.json", "Pan", (0, 0), layer=8, overrides=pan_body, children=[pad]))
        world_children.insert(0, P("prefabs/ball_range_off.json", "PadRemover", (7, 1), layer=9))
        kids.append(P("prefabs/ball.json", "Ball", (0, 2.5),
                      overrides={"SphereCollider": {"material": "levels/materials/launch_pad.json"}}))
        kids.append({"prefab": "prefabs/camera_rig.json", "name": "CameraRig", "overrides": camera_overrides(fin_y, self.pipe)})
        cam = {"name": "Cameras", "components": [{"type": "ChangeCamera", "stopPoint": "World/FinalStop",
               "main": "CameraRig/Main", "input": "CameraRig/Input", "final": "CameraRig/FinalDolly/Final",
               "animator": "CameraRig/FinalDolly", "mainCamera": "CameraRig"}]}
        kids.append(cam)
        width = 400
        # The catcher lies just below the lowest point a pan reaches: nothing can bring back a
        # ball that falls past there, and the counter should drop as soon as it is gone (from
        # 40 units down, a fallen ball stayed on the count for 3 s).
        kids.append(P("prefabs/removal_zone.json", "Catcher", ((self.pipe or 0)/2, bottom - 4),
                      overrides={"BoxCollider": {"size": [width, 2, 60]}}))
        if self.pipe:
            D = self.pipe
            cs = self.camstart
            wm = world["overrides"]["WorldMove"]
            wm.update({"cameraStartMovePoint": "World/CameraStart", "cameraStopMovePoint": "World/CameraStop",
                       "mainCamera": "CameraRig", "newPan": "SecondPan", "oldPan": "Pan",
                       "relocateSecondPan": "PanHolder",
                       "destroyPanParticle1": "prefabs/effects/pan_break_debris.json",
                       "destroyPanParticle2": "prefabs/effects/pan_break_sparks.json"})
            world_children.append(P("prefabs/camera_point.json", "CameraStart", (cs, 0)))
            world_children.append(P("prefabs/camera_point.json", "CameraStop", (cs + D, 0)))
            # The chute from under the first pan down to the second stands still in the
            # level: the world rolls on once the camera has arrived, long before the balls are
            # down, and a chute that rolled with it would slide away under them. It is on the
            # ball guides' layer 10, which only the balls meet: on the pans' layer the second
            # pan could wedge itself under the chute's foot and never reach the finish.
            drop = self.pipe_drop
            # From under the whole first pan (10 long) to over the second, above its rim.
            x0, y0, x1, y1 = -5.5, -1.0, D - 2.6, -drop + 2.4
            ang = math.degrees(math.atan2(y0 - y1, x1 - x0))
            length = math.hypot(x1 - x0, y1 - y0)
            cx, cy = (x0 + x1) / 2, (y0 + y1) / 2 - 0.15
            # The chute looks like a zone but does not fade near the camera: the view follows
            # the balls down it.
            box = lambda name, pos, scale, look=True: {"name": name, "layer": 10, "position": pos, "scale": scale,
                "components": [{"type": "BoxCollider"}] + ([{"type": "MeshRenderer", "mesh": "Box",
                "material": "prefabs/materials/chute.json"}] if look else [])}
            L_ = round(length, 2)
            kids.append({"name": "Chute", "layer": 10, "position": [round(cx, 2), round(cy, 2), 0],
                         "rotation": [0, 0, round(-ang, 2)], "children": [
                box("Floor", [0, 0, 0], [L_, 0.3, 2.6]),
                box("Near", [0, 0.8, -1.4], [L_, 1.8, 0.2], look=False),
                box("Far", [0, 0.8, 1.4], [L_, 1.8, 0.2])]})
            kids.append(box("ChuteTop", [x0 - 0.2, y0 + 0.6, 0], [0.3, 2.4, 2.6]))
            # At the foot a strong collector takes the balls' speed and drops them on the pan.
            kids.append(P("prefabs/collector_strong.json", "Funnel", (D - 3.6, -drop + 1.6), layer=8,
                          overrides={"CollectSphereStrong": {"power": 3},
                                     "Target/GameObject": {"position": [3.6, -1.0, 0]}}))
            kids.append(P("prefabs/pan_second.json", "SecondPan", (D, -drop), layer=8,
                          overrides={"RigidBody": {"mass": 20000}}))
            kids.append({"name": "PanHolder", "position": [D, -drop, 0],
                         "components": [{"type": "RelocateSecondPan", "secondPan": "SecondPan", "backSideOfPan": "PanHolder/BackSide"}],
                         "children": [{"name": "BackSide", "active": False, "position": [0, 0.6, 1.35], "scale": [6.4, 1.6, 0.1],
                                       "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "prefabs/materials/obstacle.json"}]}]})
        kids.append(world)
        return root

def dump(root, path):
    lines = ["{", f'  "name": {json.dumps(root["name"])},',
             f'  "components": {json.dumps(root["components"], ensure_ascii=False)},', '  "children": [']
    kids = root["children"]
    for i, k in enumerate(kids):
        comma = "," if i + 1 < len(kids) else ""
        if k.get("name") == "World":
            w = dict(k); ch = w.pop("children")
            head = json.dumps(w, ensure_ascii=False)[:-1]
            lines.append("    " + head + ', "children": [')
            for j, c in enumerate(ch):
                lines.append("      " + json.dumps(c, ensure_ascii=False) + ("," if j + 1 < len(ch) else ""))
            lines.append("    ]}" + comma)
        else:
            lines.append("    " + json.dumps(k, ensure_ascii=False) + comma)
    lines += ["  ]", "}"]
    open(path, "w").write("\n".join(lines) + "\n")

# --- the levels -------------------------------------------------------------------------
# A level is a course of rows about 30 units apart (time for the pan to change one lane).
# In each row one lane is worth taking (a gate, or late on a wall the crowd can afford); the
# lanes beside it hold a lesser gate or, ever more often along the list, a threat. The rows are drawn from a random source seeded per
# level, so the generator writes the same files on every run.
import random

GATES = {  # what the worthwhile lane holds, by stage of the level
    "teach": ["+5", "x2", "+3", "+10"],
    "early": ["+5", "x2", "+10"],
    "mid": ["x2", "x3", "+20"],
    "late": ["x3", "x2", "x4"],
    "peak": ["x5", "x4", "x5"],
}

def put(l, x, lane, cell, balls):
    """One cell of a row; returns the balls expected after it."""
    if cell.startswith("x"):
        n = int(cell[1:]); l.gate(x, lane, n); return min(balls * n, 1000)
    if cell.startswith("+"):
        n = int(cell[1:]); l.add(x, lane, n); return balls + n
    if cell.startswith("w") and cell[1:].isdigit():  # a wall the crowd can afford: it costs its count
        n = int(cell[1:]); l.wall(x, lane, n); return max(balls - n, 1)
    if cell == "blocks": l.blocks(x, lane)
    elif cell == "zone": l.zone(x, lane)
    elif cell == "wallx": l.wall(x, lane, max(12, min(int(balls * 3), 3000)))  # more hits than balls
    elif cell == "obstacle": l.obstacle(x, lane * LANE + 1.5, 2.0)
    else: raise ValueError(cell)
    return balls

FEATURES = {  # pieces across every lane between two rows
    "apart": lambda l, x, k: l.piece("prefabs/ball_collision_off.json", "BallsApart", x, k),
    "together": lambda l, x, k: l.piece("prefabs/ball_collision_on.json", "BallsTogether", x, k),
    "side": lambda l, x, k: l.piece("prefabs/check_side.json", "CheckSide", x, k),
    "collector": lambda l, x, k: l.piece("prefabs/collector.json", "Collector", x, k,
                                         overrides={"CollectSphere": {"power": 1}}),
    "pull": lambda l, x, k: l.piece("prefabs/collector_strong.json", "Pull", x, k,
                                    overrides={"CollectSphereStrong": {"power": 2}}),
    "bouncer": lambda l, x, k: l.bouncer(x, k * LANE - 3.0),  # under the lane: hits falling balls
}

def lesser(cell, rng):
    """A gate worth less than `cell`, for the lanes beside the best one."""
    n = int(cell[1:])
    if cell.startswith("x"):
        return f"x{n - 1}" if n > 2 else rng.choice(("+3", "+5"))
    return f"+{max(1, n // 3)}"

def course(l, rng, x0, x1, band, stages, threats, spacing=38, idle_rows=(1, 4), start_lane=0,
           crowd_walls=False, features=None, idle_loses=True, peak=1000, danger=0.3,
           welcome=True):
    """Rows from x0 to x1 in the lanes of `band` (lowest, highest). `stages` lists
    (fraction of the course, gate stage); `threats` the kinds the other lanes hold. When
    `idle_loses`, the rows of `idle_rows` put blocks in the lane the idle pan stays in."""
    lo, hi = band
    features = features or {}
    idle = lambda row: idle_loses and row in idle_rows and lo <= start_lane <= hi
    # First the lane worth taking in each row: one lane at most from the last one, never the
    # idle pan's lane in (or just after) an idle row.
    xs, lanes, x, lane = [], [], x0, start_lane
    while x <= x1:
        row = len(xs)
        choices = [k for k in (lane - 1, lane, lane + 1) if lo <= k <= hi]
        if welcome and row == 0:  # the first row asks for no move: its gate is in the pan's lane
            choices = [start_lane]
        elif idle(row) or idle(row - 1):
            choices = [k for k in choices if k != start_lane] or [start_lane + 1]
        lane = rng.choice(choices)
        xs.append(x); lanes.append(lane)
        x += spacing + rng.choice((0, 2, 4))
    balls = l.balls  # carried from the pipe level's first course into its second
    for row, (x, good) in enumerate(zip(xs, lanes)):
        frac = (x - x0) / max(x1 - x0, 1)
        stage = next(s for f, s in stages if frac <= f)
        cell = rng.choice(GATES[stage])
        if cell.startswith("x") and balls * int(cell[1:]) > peak:
            # The crowd has grown as far as this level takes it: the largest multiplier that
            # stays within its peak, else an adder.
            n = peak // max(balls, 1)
            cell = f"x{n}" if n >= 2 else rng.choice(("+5", "+10"))
        if crowd_walls and balls >= 200 and rng.random() < 0.4:
            cell = f"w{int(balls * rng.uniform(0.1, 0.25))}"
        after = put(l, x, good, cell, balls)
        # Threats beside it, but never in the lane the next row wants: the pan moves there
        # while this row passes it.
        following = lanes[row + 1] if row + 1 < len(lanes) else good
        for k in (good - 1, good + 1):
            if not lo <= k <= hi or k == following: continue
            if idle(row) and k == start_lane:
                threat = "blocks"
            elif (rng.random() < danger and not (welcome and row == 0)) or not cell[0] in "x+":
                threat = rng.choice(threats)
            else:  # most rows offer a choice, not a death: a lesser gate beside the best one
                put(l, x, k, lesser(cell, rng), balls)
                continue
            if threat == "obstacle" and k == (lanes[row - 1] if row else start_lane):
                threat = "blocks"  # the pan comes from that lane: it could not leave in time
            put(l, x, k, threat, balls)
        if idle(row) and abs(good - start_lane) > 1:
            put(l, x, start_lane, "blocks", balls)
        balls = after
        if row in features and row + 1 < len(xs):
            for k in range(lo, hi + 1):
                FEATURES[features[row]](l, (x + xs[row + 1]) / 2, k)
    l.balls = balls
    return lanes[-1] if lanes else start_lane

STAGES = {
    "teach": [(1.0, "teach")],
    "grow": [(0.5, "early"), (1.0, "mid")],
    "big": [(0.3, "early"), (0.75, "mid"), (1.0, "late")],
    "huge": [(0.25, "early"), (0.55, "mid"), (0.8, "late"), (1.0, "peak")],
}

# The difficulty label each level declares (reported with its analytics events), by its
# place in the list: the first four teach, the last four are the hardest.
def difficulty(index, count):
    return "easy" if index < 4 else "hard" if index >= count - 4 else "normal"

# The first row stands this far ahead of the pan: the world rolls 12 units a second of game
# time at 2.2 times real time, so nothing reaches the pan in the first 3.6 s of play, and the
# row shows on screen (the view reaches about 90 ahead) well before that.
FIRST_ROW = 95

# The share of the lanes beside the best one that threaten the balls rather than offer a
# lesser gate: it rises along the list, so later levels punish a wrong lane more often.
def danger(name):
    return round(0.12 + 0.03 * int(name[-2:]), 2)

def simple(name, seed, length, band, stages, threats, **kw):
    kw.setdefault("danger", danger(name))
    l = Level(name)
    last = course(l, random.Random(seed), FIRST_ROW, length - 45, band, STAGES[stages], threats,
                  **kw)
    return l, length, last

def pipe(name, seed, length, camstart, band1, band2, stages, threats, drop=8, D=26, **kw):
    """A pipe level: a course for the first pan up to the camera start, then one for the
    second pan, placed relative to it (its lanes start at -drop / 4)."""
    kw.setdefault("danger", danger(name))
    l = Level(name, pipe=D); l.camstart = camstart; l.pipe_drop = drop
    rng = random.Random(seed)
    course(l, rng, FIRST_ROW, camstart - 30, band1, STAGES["grow"], threats, **kw)
    b = camstart + D
    start2 = int(-drop / LANE)
    kw2 = dict(kw); kw2.pop("features", None)
    last = course(l, rng, b + 80, length - 45, band2, STAGES[stages], threats,
                  start_lane=start2, idle_loses=False, welcome=False, **kw2)
    return l, length, last

LEVELS = [
    lambda: simple("Level01", 101, 640, (0, 0), "teach", ["blocks"], idle_loses=False, spacing=64, peak=100),
    lambda: simple("Level02", 102, 660, (0, 1), "teach", ["zone"], idle_loses=False, spacing=50,
                   features={6: "side"}, peak=150),
    lambda: simple("Level03", 103, 700, (-1, 1), "grow", ["blocks"], peak=200),
    lambda: simple("Level04", 104, 740, (-1, 1), "grow", ["blocks", "wallx"], peak=200),
    lambda: simple("Level05", 105, 780, (-1, 2), "grow", ["zone", "blocks", "obstacle"], peak=250),
    lambda: pipe("Level06", 106, 820, 330, (-1, 1), (-3, -1), "grow", ["blocks", "zone"], peak=250),
    lambda: simple("Level07", 107, 820, (-1, 1), "big", ["blocks", "wallx"],
                   features={3: "apart", 8: "together"}, peak=300),
    lambda: simple("Level08", 108, 860, (-1, 2), "big", ["zone", "blocks"],
                   features={2: "bouncer", 5: "collector"}, peak=250),
    lambda: pipe("Level09", 109, 900, 360, (-1, 1), (-3, -1), "big", ["blocks", "wallx"], peak=300),
    lambda: simple("Level10", 110, 920, (-1, 2), "big", ["blocks", "obstacle", "zone"],
                   features={4: "pull"}, peak=350),
    lambda: simple("Level11", 111, 940, (-2, 1), "big", ["blocks", "wallx", "zone"], spacing=37, peak=300),
    lambda: pipe("Level12", 112, 980, 380, (-1, 1), (-3, -1), "big", ["zone", "wallx", "blocks"], peak=400),
    lambda: simple("Level13", 113, 1000, (-1, 2), "huge", ["blocks", "zone"], crowd_walls=True, peak=400),
    lambda: simple("Level14", 114, 1040, (-2, 1), "huge", ["blocks", "wallx", "obstacle"],
                   spacing=37, crowd_walls=True, features={5: "apart", 12: "together"}, peak=450),
    lambda: pipe("Level15", 115, 1080, 400, (-1, 1), (-3, -1), "huge", ["blocks", "zone"],
                 crowd_walls=True, peak=600),
    lambda: simple("Level16", 116, 1100, (-1, 2), "huge", ["zone", "blocks", "wallx"],
                   spacing=36, crowd_walls=True, features={7: "collector"}, peak=700),
    lambda: simple("Level17", 117, 1140, (-2, 1), "huge", ["blocks", "obstacle", "zone"],
                   spacing=36, crowd_walls=True, peak=800),
    lambda: pipe("Level18", 118, 1180, 420, (-1, 1), (-3, -1), "huge", ["blocks", "wallx", "zone"],
                 spacing=36, crowd_walls=True, peak=500),
    lambda: simple("Level19", 119, 1220, (-1, 2), "huge", ["blocks", "zone", "wallx", "obstacle"],
                   spacing=35, features={9: "pull"}, peak=700, danger=0.55),
    lambda: simple("Level20", 120, 1260, (-2, 1), "huge", ["blocks", "zone", "wallx", "obstacle"],
                   spacing=35, features={4: "apart", 10: "together"}, peak=1000),
]

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--out", default=ASSETS, help="assets folder to write into (default: the repository's)")
ASSETS = parser.parse_args().out
os.makedirs(os.path.join(ASSETS, "levels"), exist_ok=True)
os.makedirs(os.path.join(ASSETS, "config"), exist_ok=True)
levels = []
for i, make in enumerate(LEVELS):
    l, L, finish_lane = make()
    root = l.build(L, finish_lane)
    root["components"].append({"type": "LevelInfo", "levelDifficulty": difficulty(i, len(LEVELS))})
    dump(root, os.path.join(ASSETS, f"levels/level{i+1:02d}.json"))
    levels.append(f"levels/level{i+1:02d}.json")
with open(os.path.join(ASSETS, "config/level_storage.json"), "w") as f:
    json.dump({"Levels": levels}, f, indent=2)
    f.write("\n")
