# Renders frames of the scene a terrain-host Blender file made (run it after that file), with
# Workbench, one sample a pixel and the sky transparent, and prints the skyline of each frame and of
# play's depth image of it: "SKYLINE {json}" lines, a skyline being each column's count of sky pixels
# from the top.
# Run: blender -b --factory-startup -P SCENE.py -P render_skyline.py -- OUT_DIR PLAY_DIR FRAME...
import json
import sys

import bpy

out_dir, play_dir, *frames = sys.argv[sys.argv.index('--') + 1:]
scene = bpy.context.scene
scene.render.engine = 'BLENDER_WORKBENCH'
scene.display.render_aa = 'OFF'
scene.render.film_transparent = True


def skyline(path, is_ground):
    image = bpy.data.images.load(path)
    image.colorspace_settings.name = 'Non-Color'
    width, height = image.size
    pixels = image.pixels[:]
    channels = image.channels
    line = []
    for x in range(width):
        top = height  # no ground in the column
        for y in range(height - 1, -1, -1):  # Blender's rows run upwards
            if is_ground(pixels, (y * width + x) * channels, channels):
                top = height - 1 - y
                break
        line.append(top)
    return line


for frame in (int(f) for f in frames):
    scene.frame_set(frame)
    scene.render.filepath = '%s/blender-%04d.png' % (out_dir, frame)
    bpy.ops.render.render(write_still=True)
    ours = skyline(scene.render.filepath, lambda p, i, n: p[i + n - 1] >= 0.5)
    play = skyline('%s/depth-%04d.png' % (play_dir, frame), lambda p, i, n: p[i] > 0)
    print('SKYLINE', json.dumps({'frame': frame, 'blender': ours, 'play': play}))
