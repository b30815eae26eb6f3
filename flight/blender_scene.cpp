/*
 * Turns a flight's frames and terrain into the text of a Python script that rebuilds them as a
 * scene in Blender. BlenderScript writes the poses, clip range and settings as named constants,
 * then appends SceneCode, fixed Python that reads those constants as globals and ends by calling
 * main(). Long runs of numbers cross as Base64 of their raw memory, so element types and orders
 * here must match the type codes, slices and reshapes in SceneCode. TerrainData samples the grid
 * at the cells MeshCells picks. BlenderScript does not call BlenderDrapeOf: a drape is made
 * beforehand and handed over through the settings.
 */
#include "flight/blender_scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "flight/export_text.h"
#include "grid/height_ramp.h"

namespace {

// Base64Of copies numbers out just as they lie in memory, and numbers() in the Python swaps bytes
// only when the reading machine is big-endian. On a big-endian writer both assumptions would
// break, so the build stops instead.
static_assert(std::endian::native == std::endian::little, "the file's numbers are little-endian");

// Packs three bytes into 24 bits and writes them as four digits of six bits, highest first. A last
// group of one or two bytes is filled up with zero bits and marked with "=": the single byte 0x4D
// gives "TQ==". No bytes give an empty string.
std::string Base64(const void* data, size_t size)
{
    static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    // The exact length of the result, as each started group of three takes four digits: 4 bytes
    // give (4 + 2) / 3 * 4 = 8.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // The bounds are tested before each read, so a short last group never reads past the end
        // of the data.
        const unsigned a = bytes[i], b = i + 1 < size ? bytes[i + 1] : 0, c = i + 2 < size ? bytes[i + 2] : 0;
        const unsigned triple = a << 16 | b << 8 | c;
        out += Digits[triple >> 18 & 63];
        out += Digits[triple >> 12 & 63];
        out += i + 1 < size ? Digits[triple >> 6 & 63] : '=';
        out += i + 2 < size ? Digits[triple & 63] : '=';
    }
    return out;
}

// The values as a quoted Python string. The Base64 digits hold neither a quote nor a backslash, so
// nothing needs escaping. T has to be a plain number type whose size matches the code given to
// numbers() in SceneCode: double for 'd', float for 'f'.
template <typename T> std::string Base64Of(const std::vector<T>& values)
{
    return "'" + Base64(values.data(), values.size() * sizeof(T)) + "'";
}

// The mesh's vertices as a Python dict: one coordinate per column and per row, then heights and
// colours row by row from the north edge. make_terrain reshapes the heights to rows x columns and
// numbers the vertices in that same order, so the two loops below must keep rows outside and
// columns inside.
std::string TerrainData(const TExportMap& map)
{
    const TGridView& grid = map.Grid;
    const std::vector<int32_t> columns = MeshCells(grid.Width), rows = MeshCells(grid.Depth);
    const double cellX = (grid.WorldMaxX - grid.WorldMinX) / grid.Width;
    const double cellZ = (grid.WorldMaxZ - grid.WorldMinZ) / grid.Depth;
    std::vector<double> xs, ys;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The first and last entries repeat an outermost cell but lie on the grid's edge; the ones
        // between lie at cell centres. Four cells from 0 to 40 give the columns 0, 0, 1, 2, 3, 3
        // and the positions 0, 5, 15, 25, 35, 40.
        const double x = i == 0                    ? grid.WorldMinX
                         : i + 1 == columns.size() ? grid.WorldMaxX
                                                   : grid.WorldMinX + (columns[i] + 0.5) * cellX;
        xs.push_back(x + map.OriginX);
    }
    for (size_t j = 0; j < rows.size(); ++j) {
        const double z = j == 0                 ? grid.WorldMinZ
                         : j + 1 == rows.size() ? grid.WorldMaxZ
                                                : grid.WorldMinZ + (rows[j] + 0.5) * cellZ;
        // Z grows southwards, so the sign turns and ys falls from the first row to the last.
        // make_terrain relies on that: its corner order faces the quads upwards only if the next
        // row lies to the south.
        ys.push_back(-(z + map.OriginZ));  // north
    }
    std::vector<float> heights;
    std::vector<uint8_t> colours;
    heights.reserve(xs.size() * ys.size());
    // The ramp's ends are whole numbers around the elevation range, and the upper one is at least
    // one above the lower, so that flat ground does not give an empty range: a grid at 12.0
    // throughout gets 12 and 13.
    const auto low = static_cast<int32_t>(std::floor(grid.MinElevation));
    const int32_t high = std::max(low + 1, static_cast<int32_t>(std::ceil(grid.MaxElevation)));
    for (const int32_t row : rows)
        for (const int32_t column : columns) {
            // Both factors are widened first, because the index of a cell in a large grid can pass
            // the range of 32 bits.
            const float h = grid.Heights[size_t(row) * size_t(grid.Width) + size_t(column)];
            // A height that is not finite is passed on as it is: make_terrain finds such vertices
            // with isfinite and leaves out each quad that touches one. Skipping the vertex here
            // would shift the index of those after it.
            heights.push_back(h);
            // std::lround has no defined result for a NaN or an infinity, so a hole takes the
            // lowest colour. It is not seen, since no quad uses that vertex, but the colours must
            // stay one per vertex.
            const TRgb rgb = RampColour(std::isfinite(h) ? static_cast<int32_t>(std::lround(h)) : low, low, high);
            colours.insert(colours.end(), {rgb.Red, rgb.Green, rgb.Blue});
        }
    std::string out = "{\n    'xs': " + Base64Of(xs) + ",\n    'ys': " + Base64Of(ys) +
                      ",\n    'heights': " + Base64Of(heights) + ",\n    'colours': " + Base64Of(colours) + ",\n}";
    return out;
}

// None makes make_terrain colour the ground by the ramp alone. Otherwise Rgba must hold exactly
// Width x Height x 4 bytes, or the reshape in the Python fails.
std::string DrapeData(const TBlenderDrape* drape)
{
    if (drape == nullptr) return "None";
    return "{'width': " + std::to_string(drape->Width) + ", 'height': " + std::to_string(drape->Height) +
           ", 'rgba': " + Base64Of(drape->Rgba) + "}";
}

// What the file does with its data; the data comes before it.
const char* const SceneCode = R"PY(

def numbers(kind, text):
    values = array.array(kind)
    values.frombytes(base64.b64decode(text))
    if sys.byteorder != 'little':
        values.byteswap()
    return values


def make_scene():
    scene = bpy.data.scenes.new(NAME)
    scene.render.fps, scene.render.fps_base = FPS, 1.0
    scene.frame_start, scene.frame_end = 0, max(FRAMES - 1, 0)
    scene.render.resolution_x, scene.render.resolution_y = SIZE
    scene.render.resolution_percentage = 100
    scene.render.filepath = '//frame-'
    scene.unit_settings.system = 'METRIC'
    scene.view_settings.view_transform = 'Standard'  # the colours as play writes them, not a film's curve
    scene['origin'] = ORIGIN
    scene['origin_axes'] = 'east, north, up'
    scene['spatial_reference'] = SPATIAL_REFERENCE
    world = bpy.data.worlds.new(NAME)
    world.color = SKY
    world.use_nodes = True
    # The sky as the camera sees it, and dimmer as the light it sheds, so that the sun shapes the relief.
    nodes, links = world.node_tree.nodes, world.node_tree.links
    seen = nodes['Background']
    seen.inputs['Color'].default_value = SKY + (1.0,)
    shed = nodes.new('ShaderNodeBackground')
    shed.inputs['Color'].default_value = SKY + (1.0,)
    shed.inputs['Strength'].default_value = SKY_LIGHT
    path = nodes.new('ShaderNodeLightPath')
    mix = nodes.new('ShaderNodeMixShader')
    links.new(path.outputs['Is Camera Ray'], mix.inputs['Fac'])
    links.new(shed.outputs['Background'], mix.inputs[1])
    links.new(seen.outputs['Background'], mix.inputs[2])
    links.new(mix.outputs['Shader'], nodes['World Output'].inputs['Surface'])
    scene.world = world
    for window in bpy.context.window_manager.windows:
        window.scene = scene
    return scene


def make_camera(scene):
    data = bpy.data.cameras.new(NAME)
    data.sensor_fit = 'HORIZONTAL'
    data.angle = math.radians(FIELD_OF_VIEW)
    data.clip_start, data.clip_end = CLIP
    camera = bpy.data.objects.new(NAME, data)
    scene.collection.objects.link(camera)
    scene.camera = camera
    camera.rotation_mode = 'XYZ'
    poses = numbers('d', POSES)
    if FRAMES > 0:
        camera.location = poses[0:3]
        camera.rotation_euler = [math.radians(a) for a in poses[3:6]]
    action = bpy.data.actions.new(NAME)
    camera.animation_data_create().action = action
    linear = bpy.types.Keyframe.bl_rna.properties['interpolation'].enum_items['LINEAR'].value
    times = [float(f) for f in range(FRAMES)]
    for k, (path, index) in enumerate([('location', 0), ('location', 1), ('location', 2),
                                       ('rotation_euler', 0), ('rotation_euler', 1), ('rotation_euler', 2)]):
        scale = 1.0 if k < 3 else math.pi / 180
        curve = action.fcurves.new(path, index=index)
        curve.keyframe_points.add(FRAMES)
        points = [0.0] * (2 * FRAMES)
        points[0::2] = times
        points[1::2] = [value * scale for value in poses[k::6]]
        curve.keyframe_points.foreach_set('co', points)
        curve.keyframe_points.foreach_set('interpolation', [linear] * FRAMES)
        curve.update()
    return camera


def linear_colours(srgb):
    import numpy
    c = srgb.astype(numpy.float32) / 255
    return numpy.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def make_terrain(scene):
    import numpy
    xs = numpy.array(numbers('d', TERRAIN['xs']))
    ys = numpy.array(numbers('d', TERRAIN['ys']))
    columns, rows = len(xs), len(ys)
    heights = numpy.array(numbers('f', TERRAIN['heights']), dtype=numpy.float64).reshape(rows, columns)
    solid = numpy.isfinite(heights).reshape(-1)
    east, north = numpy.meshgrid(xs, ys)
    points = numpy.stack([east, north, numpy.where(numpy.isfinite(heights), heights, 0.0)], axis=-1)
    corner = (numpy.arange(rows - 1)[:, None] * columns + numpy.arange(columns - 1)[None, :]).reshape(-1)
    # North-west, south-west, south-east, north-east: anticlockwise seen from above, facing up.
    quads = numpy.stack([corner, corner + columns, corner + columns + 1, corner + 1], axis=-1)
    quads = quads[solid[quads].all(axis=1)]
    mesh = bpy.data.meshes.new(NAME + ' terrain')
    mesh.vertices.add(rows * columns)
    mesh.vertices.foreach_set('co', points.reshape(-1).astype(numpy.float32))
    mesh.loops.add(4 * len(quads))
    mesh.loops.foreach_set('vertex_index', quads.reshape(-1).astype(numpy.int32))
    mesh.polygons.add(len(quads))
    mesh.polygons.foreach_set('loop_start', numpy.arange(0, 4 * len(quads), 4, dtype=numpy.int32))
    mesh.polygons.foreach_set('loop_total', numpy.full(len(quads), 4, dtype=numpy.int32))
    mesh.polygons.foreach_set('use_smooth', numpy.ones(len(quads), dtype=bool))
    ramp = mesh.color_attributes.new('ramp', 'FLOAT_COLOR', 'POINT')
    rgb = linear_colours(numpy.frombuffer(base64.b64decode(TERRAIN['colours']), numpy.uint8).reshape(-1, 3))
    ramp.data.foreach_set('color', numpy.hstack([rgb, numpy.ones((len(rgb), 1))]).reshape(-1).astype(numpy.float32))
    material = bpy.data.materials.new(NAME + ' ground')
    material.use_nodes = True
    nodes, links = material.node_tree.nodes, material.node_tree.links
    shader = nodes['Principled BSDF']
    shader.inputs['Roughness'].default_value = 1.0
    shader.inputs['Specular'].default_value = 0.0
    colour = nodes.new('ShaderNodeVertexColor')
    colour.layer_name = 'ramp'
    if DRAPE is None:
        links.new(colour.outputs['Color'], shader.inputs['Base Color'])
    else:
        uv = mesh.uv_layers.new(name='drape')
        u = (xs - xs[0]) / (xs[-1] - xs[0])
        v = (ys - ys[-1]) / (ys[0] - ys[-1])
        corners = quads.reshape(-1)
        uvs = numpy.stack([u[corners % columns], v[corners // columns]], axis=-1)
        uv.data.foreach_set('uv', uvs.reshape(-1).astype(numpy.float32))
        image = bpy.data.images.new(NAME + ' drape', DRAPE['width'], DRAPE['height'], alpha=True)
        texels = numpy.frombuffer(base64.b64decode(DRAPE['rgba']), numpy.uint8)
        texels = texels.reshape(DRAPE['height'], DRAPE['width'], 4)[::-1]  # Blender's rows run upwards
        image.pixels.foreach_set((texels.astype(numpy.float32) / 255).reshape(-1))
        image.pack()
        texture = nodes.new('ShaderNodeTexImage')
        texture.image = image
        texture.interpolation = 'Linear'
        texture.extension = 'CLIP'
        mix = nodes.new('ShaderNodeMixRGB')
        links.new(texture.outputs['Alpha'], mix.inputs['Fac'])
        links.new(colour.outputs['Color'], mix.inputs['Color1'])
        links.new(texture.outputs['Color'], mix.inputs['Color2'])
        links.new(mix.outputs['Color'], shader.inputs['Base Color'])
    mesh.materials.append(material)
    mesh.update(calc_edges=True)
    terrain = bpy.data.objects.new(NAME + ' terrain', mesh)
    scene.collection.objects.link(terrain)

    light = bpy.data.lights.new(NAME + ' sun', 'SUN')
    light.energy = 4.0
    light.angle = math.radians(0.53)
    sun = bpy.data.objects.new(NAME + ' sun', light)
    azimuth, altitude = SUN
    # A sun light shines down its -Z: tilted from straight down to the altitude, turned to shine away
    # from the azimuth.
    sun.rotation_euler = (math.radians(90 - altitude), 0.0, math.radians(-(azimuth + 180)))
    sun.location = ((xs[0] + xs[-1]) / 2, (ys[0] + ys[-1]) / 2, float(numpy.nanmax(heights)) + 1000)
    scene.collection.objects.link(sun)


def main():
    scene = make_scene()
    make_camera(scene)
    if TERRAIN is not None:
        make_terrain(scene)
    scene.frame_set(0)
    bpy.context.view_layer.update()  # the new scene's objects where its first frame puts them
    arguments = sys.argv[sys.argv.index('--') + 1:] if '--' in sys.argv else []
    if len(arguments) == 2 and arguments[0] == '--save':
        bpy.ops.wm.save_as_mainfile(filepath=os.path.abspath(arguments[1]))


main()
)PY";

}  // namespace

// An escape has exactly two hex digits, as Python expects after \x, so a digit that follows in the
// text is not drawn into it: a quote followed by 7 becomes \x277, read back as the quote and a 7.
std::string PythonBytes(const std::string& bytes)
{
    std::string out = "b'";
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift below would
        // index before the start of Hex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\'' && c != '\\') {
            out += c;
        } else {
            static const char Hex[] = "0123456789abcdef";
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
    return out + "'";
}

// The step is (cells - 1) / (MostMeshSide - 3) rounded up. 2047 cells still give step 1 and 2047 +
// 2 = 2049 entries; 2048 cells give step 2, so 1024 even centres, the last cell and the two rims,
// 1027 in all. A single cell gives 0, 0, 0: edge, centre, edge.
std::vector<int32_t> MeshCells(int32_t cells)
{
    // At most MostMeshSide - 2 centres, beside the two of the rim.
    const int32_t step = std::max<int32_t>(1, (cells - 1 + MostMeshSide - 4) / (MostMeshSide - 3));
    std::vector<int32_t> picked = {0};
    for (int32_t c = 0; c < cells; c += step) picked.push_back(c);
    // The stride can miss the last cell, which is then added. The test keeps it from going in
    // twice when the stride did land on it, which would put two vertices at one centre and make
    // quads of no width.
    if (picked.back() != cells - 1) picked.push_back(cells - 1);
    picked.push_back(cells - 1);
    return picked;
}

// Averages square blocks of step x step texels, keeping row 0 first; make_terrain turns the rows
// over for Blender. Expects sides of at least 1 and three bytes in rgb for each texel.
TBlenderDrape BlenderDrapeOf(int width, int height, const std::vector<uint8_t>& rgb)
{
    // One step, rounded up from the longer side, serves both directions and so keeps the
    // proportions: 5000 x 3000 gives step 2 and a drape of 2500 x 1500. An image within the limit
    // gets step 1 and keeps its size.
    const int step = (std::max(width, height) + MostDrapeSide - 1) / MostDrapeSide;
    TBlenderDrape drape;
    drape.Width = (width + step - 1) / step;
    drape.Height = (height + step - 1) / step;
    drape.Rgba.reserve(size_t(drape.Width) * size_t(drape.Height) * 4);
    for (int row = 0; row < drape.Height; ++row)
        for (int column = 0; column < drape.Width; ++column) {
            unsigned sum[3] = {0, 0, 0}, opaque = 0, all = 0;
            // Blocks at the far edges are cut off at the image's border. With 4097 columns and
            // step 2, the last of the 2049 blocks covers one column, and `all` counts just the
            // texels really there.
            for (int y = row * step; y < std::min(height, (row + 1) * step); ++y)
                for (int x = column * step; x < std::min(width, (column + 1) * step); ++x) {
                    const uint8_t* texel = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                    ++all;
                    // Transparent texels count towards the alpha but stay out of the colour, as
                    // their zeros would darken the drape along its borders.
                    if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0) continue;
                    ++opaque;
                    for (int c = 0; c < 3; ++c) sum[c] += texel[c];
                }
            // The mean is rounded to nearest by adding half the divisor: a sum of 401 over 2
            // texels gives 201. A block with no opaque texel has no mean and gets zeros, which
            // also avoids dividing by zero.
            for (int c = 0; c < 3; ++c) drape.Rgba.push_back(uint8_t(opaque > 0 ? (sum[c] + opaque / 2) / opaque : 0));
            // One opaque texel of four gives (255 + 2) / 4 = 64. The divisor is at least 1,
            // because the rounded-up Width and Height start no block outside the image.
            drape.Rgba.push_back(uint8_t((opaque * 255 + all / 2) / all));
        }
    return drape;
}

// The point of a box farthest from a camera is one of its corners, so eight distances per frame
// are enough. They are taken in the grid's own axes, since neither the export's shift nor its
// change of axes alters a distance.
TClipRange ClipRangeOf(const std::vector<TScriptFrame>& frames, const TExportMap& map)
{
    const TGridView& grid = map.Grid;
    double farthest = 0;
    for (const TScriptFrame& f : frames)
        for (const double x : {grid.WorldMinX, grid.WorldMaxX})
            for (const double z : {grid.WorldMinZ, grid.WorldMaxZ})
                for (const double y : {grid.MinElevation, grid.MaxElevation})
                    farthest = std::max(farthest, std::hypot(x - f.CameraX, y - f.CameraY, z - f.CameraZ));
    // Five percent beyond the farthest corner, so that rounding cannot clip it. The floor of 1
    // keeps End above Start when there are no frames and `farthest` is still 0.
    const double end = std::max(farthest * 1.05, 1.0);
    // The near end grows with the far one, as depth precision suffers when their ratio is large:
    // an End of 21000 gives a Start of 0.21. The limits hold Start between 0.01 and 1.
    return {std::clamp(end * 1e-5, 0.01, 1.0), end};
}

// Writes the constants first and the code last. Each name assigned here is read by that name in
// SceneCode, so renaming or dropping one means changing both.
std::string BlenderScript(const std::vector<TScriptFrame>& frames, const TExportMap& map,
                          const TBlenderSceneSettings& settings)
{
    // Six doubles per frame in the order x, y, z, RX, RY, RZ. make_camera takes every sixth value
    // from offset k as one animation curve, so this order ties each number to its channel.
    std::vector<double> poses;
    poses.reserve(frames.size() * 6);
    // One pose per frame is required: FRAMES is written from frames.size(), and the Python's slice
    // assignment raises an error if a curve has another number of values.
    for (const TChanPose& p : ChanPoses(frames, map, TUpAxis::Z))
        poses.insert(poses.end(), {p.X, p.Y, p.Z, p.RX, p.RY, p.RZ});
    const TClipRange clip = ClipRangeOf(frames, map);
    // The docstring is fixed text, with nothing from the settings or the map in it. numpy is
    // missing from the imports on purpose of the code's layout: only the terrain functions import
    // it, so a script without terrain runs without it.
    std::string out = "\"\"\"The camera flight of a terrain-host script as a Blender scene.\n"
                      "\n"
                      "Run it with `blender -b -P THIS.py -a` (renders the film), `blender -b -P THIS.py -- --save\n"
                      "FILE.blend` (keeps the scene), or open it in Blender's text editor and press Run Script. It\n"
                      "makes a scene of its own and leaves every other one alone. Positions are metres: X east, Y\n"
                      "north, Z up, less ORIGIN (the scene's custom property \"origin\").\n"
                      "\"\"\"\n"
                      "import array\nimport base64\nimport math\nimport os\nimport sys\n\nimport bpy\n\n";
    // os.fsdecode turns the bytes back into text by the file system's encoding, as suits a name
    // taken from a file.
    out += "NAME = os.fsdecode(" + PythonBytes(settings.Name) + ")\n";
    out += "FPS = " + std::to_string(settings.Fps) + "\n";
    out += "FRAMES = " + std::to_string(frames.size()) + "\n";
    out += "SIZE = (" + std::to_string(settings.Width) + ", " + std::to_string(settings.Height) + ")\n";
    // NineDigits does not follow the locale. A decimal comma would still be valid Python but mean
    // something else: 60,5 is a pair of numbers.
    out += "FIELD_OF_VIEW = " + NineDigits(settings.FieldOfView) + "  # horizontal, degrees\n";
    out += "CLIP = (" + NineDigits(clip.Start) + ", " + NineDigits(clip.End) + ")\n";
    out += "# Added to a position, gives the terrain file's own coordinates (east, north, up).\n";
    // North is minus Z, so the origin's sign turns just as the terrain's coordinates do. Heights
    // have no origin taken off, hence the 0.0.
    out += "ORIGIN = (" + NineDigits(map.LocalOriginX) + ", " + NineDigits(-map.LocalOriginZ) + ", 0.0)\n";
    out += "SPATIAL_REFERENCE = os.fsdecode(" + PythonBytes(map.SpatialReferenceWkt) + ")\n";
    // Must stay a tuple of three: make_scene appends the alpha itself with SKY + (1.0,).
    out += "SKY = (0.45, 0.6, 0.85)  # linear RGB\n";
    out += "SKY_LIGHT = 0.25  # the sky's light on the ground, as a share of its colour\n";
    // make_terrain turns these into the light's rotation. For 315 and 45 it tilts the beam 45
    // degrees from straight down and turns it by -(315 + 180) = -495 degrees, so that it shines
    // towards the south-east, away from a sun in the north-west.
    out += "SUN = (" + NineDigits(settings.SunAzimuth) + ", " + NineDigits(settings.SunAltitude) +
           ")  # azimuth clockwise from north, altitude; degrees\n";
    out += "# A frame's camera: x, y, z, then its rotation about X, Y and Z in degrees, applied in that order.\n";
    // Base64 keeps every bit of the doubles at a fixed cost: 48 bytes, so 64 characters, per
    // frame.
    out += "POSES = " + Base64Of(poses) + "\n";
    // With None, main() skips make_terrain, which also makes the sun, so the scene then holds the
    // camera and the sky without a light object.
    out += "TERRAIN = " + (settings.WithTerrain ? TerrainData(map) : std::string("None")) + "\n";
    // Only make_terrain reads the drape, so without terrain it is left out instead of adding its
    // bulk to the file.
    out += "DRAPE = " + DrapeData(settings.WithTerrain ? settings.Drape : nullptr) + "\n";
    // SceneCode has to come last, as its closing call of main() runs at once and needs all the
    // constants defined.
    return out + SceneCode;
}
