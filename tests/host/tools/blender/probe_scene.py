# Prints what the scene a terrain-host Blender file made holds: "SCENE {json}".
# Run: blender -b --factory-startup -P SCENE.py -P probe_scene.py
import json
import math

import bpy
from mathutils import Vector

scene = bpy.context.scene
camera = scene.camera
curves = camera.animation_data.action.fcurves
positions = []
for frame in range(scene.frame_start, scene.frame_end + 1):
    scene.frame_set(frame)
    positions.append(list(camera.location))
meshes = [o.data for o in scene.objects if o.type == 'MESH']
suns = [o for o in scene.objects if o.type == 'LIGHT']
sun = []
if suns:
    # Towards the sun: against the light's -Z; its azimuth clockwise from north and its altitude.
    towards = suns[0].rotation_euler.to_matrix() @ Vector((0, 0, 1))
    sun = [math.degrees(math.atan2(towards.x, towards.y)) % 360, math.degrees(math.asin(towards.z))]
print('SCENE', json.dumps({
    'sun': sun,
    'mesh': [len(meshes[0].vertices), len(meshes[0].polygons), max(v.co.z for v in meshes[0].vertices)] if meshes else [],
    'images': [image.size[0] * image.size[1] for image in bpy.data.images if image.packed_file is not None],
    'name': [scene.name.encode().hex()], 'camera': [camera.name.encode().hex()], 'fps': scene.render.fps / scene.render.fps_base,
    'frames': [scene.frame_start, scene.frame_end],
    'size': [scene.render.resolution_x, scene.render.resolution_y, scene.render.resolution_percentage],
    'fov': math.degrees(camera.data.angle_x), 'clip': [camera.data.clip_start, camera.data.clip_end],
    'keys': [len(c.keyframe_points) for c in curves], 'origin': list(scene['origin']),
    'objects': sorted(o.type for o in scene.objects), 'positions': positions}))
