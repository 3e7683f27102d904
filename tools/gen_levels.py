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

def camera_overrides(bottom, top, finish_y):
    # The play cameras look at the middle of the playfield (the pan's floor at its bottom, the
    # riding balls over its top): at 34 units they show 27 units of it below the HUD. The
    # final camera looks at the finish.
    y = round(3 + ((bottom - 0.3) + (top + 2)) / 2 + 2, 2)
    play = {"position": [7, y, -34], "rotation": [4, 0, 0]}
    return {"Main/GameObject": play, "Input/GameObject": play,
            "FinalDolly/Final/GameObject": {"position": [4, round(finish_y + 4.8, 2), -26], "rotation": [12, -8, 0]}}

class Level:
    def __init__(self, name, speed=6.0, pipe=None):
        self.name, self.speed, self.pipe = name, speed, pipe
        self.pieces = []   # world children
        self.counts = {}
        self.lanes = {0}   # lanes the level uses: the playfield spans them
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
        assert top - bottom <= 27, f"{self.name}: a playfield of {top - bottom} does not fit the camera"
        # The finish line's victory volume spans the whole playfield and the band the balls
        # ride in above it, so that a ball in the pan crosses it wherever the pan is.
        vic_low, vic_high = bottom - 0.4, top + 2.4
        victory = {"Victory/GameObject": {"position": [4, round((vic_low + vic_high) / 2 - fin_y, 2), 0]},
                   "Victory/BoxCollider": {"size": [3, round(vic_high - vic_low, 2), 3]}}
        world_children.append(P("prefabs/finish.json", "Finish", (L, fin_y), overrides=victory))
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
        pan_body = {"RigidBody": {"mass": 1000, "isReferenceFrame": False}}
        kids.append(P("prefabs/pan.json", "Pan", (0, 0), layer=8, overrides=pan_body, children=[pad]))
        world_children.insert(0, P("prefabs/ball_range_off.json", "PadRemover", (7, 1), layer=9))
        kids.append(P("prefabs/ball.json", "Ball", (0, 2.5),
                      overrides={"SphereCollider": {"material": "levels/materials/launch_pad.json"}}))
        kids.append({"prefab": "prefabs/camera_rig.json", "name": "CameraRig", "overrides": camera_overrides(bottom, top, fin_y)})
        cam = {"name": "Cameras", "components": [{"type": "ChangeCamera", "stopPoint": "World/FinalStop",
               "main": "CameraRig/Main", "input": "CameraRig/Input", "final": "CameraRig/FinalDolly/Final",
               "animator": "CameraRig/FinalDolly", "mainCamera": "CameraRig"}]}
        kids.append(cam)
        width = 400
        kids.append(P("prefabs/removal_zone.json", "Catcher", ((self.pipe or 0)/2, -40),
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
            x0, y0, x1, y1 = -2.5, -1.0, D - 2.6, -drop + 0.9  # ends over the pan, above its rim
            ang = math.degrees(math.atan2(y0 - y1, x1 - x0))
            length = math.hypot(x1 - x0, y1 - y0)
            cx, cy = (x0 + x1) / 2, (y0 + y1) / 2 - 0.15
            box = lambda name, pos, scale, look=True: {"name": name, "layer": 10, "position": pos, "scale": scale,
                "components": [{"type": "BoxCollider"}] + ([{"type": "MeshRenderer", "mesh": "Box",
                "material": "prefabs/materials/zone.json"}] if look else [])}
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
                          overrides={"RigidBody": {"mass": 1000}}))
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

levels = []
# The difficulty label each level declares (reported with its analytics events), by its
# place in the list: the first four teach, the last four are the hardest.
def difficulty(index, count):
    return "easy" if index < 4 else "hard" if index >= count - 4 else "normal"
def level01():
    l = Level("Level01"); l.gate(30, 0, 2); l.gate(60, 0, 3); return l, 90
def level02():
    l = Level("Level02"); l.gate(30, 0, 2); l.gate(55, 1, 3); l.blocks(55, 0); l.add(85, 1, 10); return l, 115
def level03():
    l = Level("Level03"); l.gate(30, 0, 3); l.wall(60, 0, 3); l.gate(60, -1, 2); l.gate(90, 0, 2); return l, 120
def level04():
    l = Level("Level04"); l.add(28, 0, 5); l.blocks(55, 0); l.gate(55, 1, 2); l.gate(55, -1, 3)
    l.zone(85, 1); l.gate(85, 0, 2); l.wall(115, -1, 5); l.gate(115, 0, 2); return l, 145, 0
def level05():
    l = Level("Level05"); l.gate(30, 0, 2); l.obstacle(55, 0.5); l.gate(55, 1, 3)  # the obstacle stands in the lane of the first gate
    l.piece("prefabs/check_side.json", "CheckSide", 70, 1); l.gate(90, 0, 3); return l, 120
def level06():
    l = Level("Level06", pipe=26); l.camstart = 70; l.pipe_drop = 8
    l.gate(30, 0, 3); l.blocks(50, 1); l.gate(50, 0, 2)
    l.gate(70 + 26 + 30, -2, 2); l.add(70 + 26 + 55, -2, 10); return l, 70 + 26 + 80, -2
def level07():
    l = Level("Level07"); l.gate(28, 0, 2)
    l.piece("prefabs/ball_collision_off.json", "BallsApart", 45, 0)
    l.gate(60, 0, 3); l.piece("prefabs/ball_collision_on.json", "BallsTogether", 80, 0)
    l.wall(100, 0, 8); l.gate(100, 1, 2); l.blocks(100, -1); return l, 130
def level08():
    l = Level("Level08"); l.gate(28, 0, 3); l.bouncer(45, -3.0)
    l.piece("prefabs/collector.json", "Collector", 60, 0, overrides={"CollectSphere": {"power": 1}})
    l.gate(75, 0, 2); l.zone(100, 0); l.gate(100, 1, 2); l.gate(100, -1, 3); return l, 130
def level09():
    l = Level("Level09", pipe=26); l.camstart = 90; l.pipe_drop = 9
    l.gate(30, 0, 2); l.wall(55, 0, 2); l.gate(55, 1, 3); l.gate(75, 0, 2)
    b = 90 + 26
    # The first row after the pipe comes once the balls are down the chute.
    l.blocks(b + 55, -2); l.gate(b + 55, -3, 2); l.gate(b + 80, -2, 3); return l, b + 110, -2
def level10():
    l = Level("Level10"); l.add(28, 0, 10); l.obstacle(50, 3.0); l.gate(50, 0, 3)
    l.piece("prefabs/collector_strong.json", "Pull", 70, 0, overrides={"CollectSphereStrong": {"power": 2}})
    l.wall(95, 0, 12); l.gate(95, -1, 2); l.blocks(120, -1); l.gate(120, 0, 2); return l, 150
def level11():
    l = Level("Level11"); l.gate(28, 0, 2); l.zone(50, 0); l.gate(50, 1, 3); l.blocks(50, -1)
    l.wall(80, 1, 6); l.gate(80, 0, 3); l.obstacle(105, -3.5); l.gate(105, 0, 2); l.blocks(130, 0); l.gate(130, 1, 2)
    return l, 160, 1
def level12():
    l = Level("Level12", pipe=28); l.camstart = 100; l.pipe_drop = 10
    l.gate(28, 0, 3); l.blocks(50, 0); l.gate(50, 1, 2); l.wall(75, 1, 4); l.gate(75, 0, 2)
    b = 100 + 28
    l.zone(b + 55, -2); l.gate(b + 55, -3, 3); l.wall(b + 80, -3, 10); l.gate(b + 80, -2, 2)
    l.add(b + 105, -2, 20); return l, b + 130, -2
def level13():
    l = Level("Level13"); l.gate(28, 0, 2)
    l.gate(50, 0, 3); l.blocks(75, 0); l.gate(75, -1, 3); l.wall(100, -1, 10); l.gate(100, 0, 2)
    l.zone(125, 0); l.gate(125, 1, 2); return l, 155, 1

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--out", default=ASSETS, help="assets folder to write into (default: the repository's)")
ASSETS = parser.parse_args().out
os.makedirs(os.path.join(ASSETS, "levels"), exist_ok=True)
os.makedirs(os.path.join(ASSETS, "config"), exist_ok=True)
ALL = [level01, level02, level03, level04, level05, level06, level07, level08, level09, level10, level11, level12, level13]
for i, f in enumerate(ALL):
    r = f(); l, L = r[0], r[1]; fl = r[2] if len(r) > 2 else 0
    root = l.build(L, fl)
    root["components"].append({"type": "LevelInfo", "levelDifficulty": difficulty(i, len(ALL))})
    dump(root, os.path.join(ASSETS, f"levels/level{i+1:02d}.json"))
    levels.append(f"levels/level{i+1:02d}.json")
with open(os.path.join(ASSETS, "config/level_storage.json"), "w") as f:
    json.dump({"Levels": levels}, f, indent=2)
    f.write("\n")
