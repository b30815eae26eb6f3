# Imports a chan file with Blender's own importer and its defaults onto a new camera, the active
# object, and prints each keyed frame's camera: "CAMERA {json}" lines, then "FOV <vertical degrees>".
# Run: blender -b --factory-startup -P import_chan.py -- FILE.chan FIRST LAST
import json
import math
import sys

import addon_utils
import bpy
from mathutils import Vector

path, first, last = sys.argv[sys.argv.index('--') + 1:]
addon_utils.enable('io_anim_nuke_chan', default_set=True)
scene = bpy.context.scene
data = bpy.data.cameras.new('imported')
camera = bpy.data.objects.new('imported', data)
scene.collection.objects.link(camera)
bpy.context.view_layer.objects.active = camera
result = bpy.ops.import_scene.import_chan(filepath=path)
print('IMPORT', ','.join(result))
for frame in range(int(first), int(last) + 1):
    scene.frame_set(frame)
    turn = camera.matrix_world.to_3x3()
    print('CAMERA', json.dumps({'frame': frame, 'position': list(camera.matrix_world.translation),
                                'look': list(turn @ Vector((0, 0, -1))), 'right': list(turn @ Vector((1, 0, 0)))}))
print('FOV', math.degrees(data.angle_y))
