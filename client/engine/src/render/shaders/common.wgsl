// What every pass shares: the frame block and its switch bits, the frame's bindings
// (group 0), the records the processor writes byte for byte, their bits, and the functions of
// shading, wind, land, water, the distant ground and the air.

struct Frame {
  view_proj: mat4x4<f32>,  // world to clip, with this frame's jitter
  prev_view_proj: mat4x4<f32>,  // last frame's world to clip, without jitter
  inv_view_proj: mat4x4<f32>,  // clip to world (of view_proj)
  camera: vec4<f32>,  // xyz the eye; w the tone curve: 0 neutral, 1 ACES, 2 AgX
  sun_dir: vec4<f32>,  // xyz toward the sun (the moon by night); w the day share
  sun: vec4<f32>,  // the game data's sun colour
  ambient: vec4<f32>,  // rgb the sky's ambient light; w the sun's strength
  fog: vec4<f32>,  // rgb the fog colour; w where fog starts, metres
  params: vec4<f32>,  // x where fog is whole; y bloom; zw the render size
  indoor: vec4<f32>,  // rgb the rooms' ambient in the game's calibration; w 1 in a sealed room
  switches: vec4<u32>,  // x the outside is seen; y rooms cut the ground; z degrade scale (bits); w the F_ bits
  sun_light: vec4<f32>,  // physical sun light; w the clock wrapped at 86,400 s
  sky_light: vec4<f32>,  // physical sky light; w the sky's radiance per unit of fog colour
  indoor_light: vec4<f32>,  // the rooms' physical light; w their lamps' scale
  view: mat4x4<f32>,  // world to view
  cascades: array<mat4x4<f32>, 4>,  // world to each cascade's quarter of the shadow atlas
  cascade_far: vec4<f32>,  // the view distance each cascade reaches
  shadow: vec4<f32>,  // atlas texel, fade share, blend share, the sun's angular size
  cluster: vec4<u32>,  // tiles across, tiles down, slices, lamps
  cluster_z: vec4<f32>,  // first slice, last slice, tan of half the horizontal and vertical fields of view
  cascade_texel: vec4<f32>,  // each cascade's texel, metres
  cascade_depth: vec4<f32>,  // each cascade's depth range, metres
  lists: vec4<u32>,  // visible list length, cluster tile in pixels, ground material, headroom (bits)
  land: vec4<f32>,  // xy the land field's first vertex; zw its vertices across and along (0: none)
  wind: vec4<f32>,  // xy the breeze east and north; z the gust; w last frame's clock
  ripples: vec4<f32>,  // the ripple square: xy its south-west corner, z its side; w 1 when it runs
  surfaces: vec4<f32>,  // x relief reach; y where the ground's close detail ends; zw the origin block (i32 bits)
  key_lamps: array<vec4<f32>, 4>,  // lamps the relief is shaded toward: xyz where, w reach (0 none)
  key_power: vec4<f32>,  // each key lamp's intensity
  jitter: vec4<f32>,  // xy the jitter; z how wet the ground is; w the lightning
  select: vec4<u32>,  // selected + 1, hovered + 1, a target ring, the selection colour
  ring: vec4<f32>,  // the target ring: xyz its centre, w its radius
  shore: vec4<f32>,  // x the surf's share of its period; y the ten-minute clock's share; z it in seconds; w last frame's
  shelter: vec4<f32>,  // the shelter map: xy its centre, z its reach, w the height its depth starts at
  rain: vec4<f32>,  // x shelter depth span; y the ripples' clock; z rain now; w the puddles
  relief: vec4<f32>,  // x steps searched; y pack normal strength; z relief distance; w cover terrain (bits)
  snow: vec4<f32>,  // x snowy terrain (bits); y snow cover; z snow now; w first dynamic slot (bits)
  trail: vec4<f32>,  // the trail map: xy its centre, z its reach; w soft-snow terrain (bits)
  umbrae: array<vec4<f32>, 8>,  // pools of darkness: xyz feet, w radius (0: no more)
  waypoint: vec4<f32>,  // the waypoint ring: xyz its middle, w its radius
  waypoint_way: vec4<f32>,  // xy the arrow's direction; z the object it rings + 1 (bits)
  bed: vec4<f32>,  // x the mud picture's slot (bits); y its repeats a metre
  gale: vec4<f32>,  // x a storm's lean; yz the rain's drive; w the most a face outdoors takes
  tele: vec4<f32>,  // the teleport aim: xyz where, w its ring's radius
  tele_beam: vec4<f32>,  // x the pillar's radius; y its height
  ambience_zenith: vec4<f32>,  // the sky overhead against mid grey; w its share
  ambience_horizon: vec4<f32>,  // the sky at the horizon; w its swirl
  ambience_grade: vec4<f32>,  // the grade's colour; w its saturation
  ambience_clouds: vec4<f32>,  // the clouds' colour against mid grey; w their cover
  ambience_fog: vec4<f32>,  // rgb its fog colour, scene units; w thickness per metre
  rain_ground: vec4<f32>,  // x the hard terrain the rain wets most (bits)
}

// Switch bits of frame.switches.w.
const F_PHYSICAL: u32 = 1u;
const F_SHADOWS: u32 = 2u;
const F_LAMPS: u32 = 4u;
const F_AO: u32 = 8u;
const F_GI: u32 = 16u;
const F_ATMOSPHERE: u32 = 32u;
const F_LAMP_RAYS: u32 = 64u;
const F_WATER: u32 = 128u;
const F_COVER: u32 = 256u;  // taken; never set
const F_RELIEF: u32 = 512u;
const F_HEIGHT_BLEND: u32 = 1024u;
const F_TRIPLANAR: u32 = 2048u;
const F_DETAIL: u32 = 4096u;
const F_MACRO: u32 = 8192u;
const F_WEBS: u32 = 16384u;
const F_DISTANT: u32 = 32768u;
const F_PARTICLES_ONCE: u32 = 65536u;

// Material flags.
const M_CUTOUT: u32 = 1u;
const M_TRANSLUCENT: u32 = 2u;
const M_TWO_SIDED: u32 = 4u;
const M_WATER: u32 = 8u;
const M_FOLIAGE: u32 = 16u;
const M_ADDITIVE: u32 = 32u;
const M_LUMINOUS: u32 = 64u;
const M_TERRAIN: u32 = 128u;
const M_HAS_BASE: u32 = 256u;
const M_HAS_NORMAL: u32 = 512u;
const M_HAS_HEIGHT: u32 = 1024u;
const M_HAS_ROUGH_METAL: u32 = 2048u;
const M_HAS_OCCLUSION: u32 = 4096u;
const M_HAS_METAL: u32 = 8192u;
const M_PACKED_SURFACE: u32 = 16384u;  // roughness, occlusion, height in red, green, blue
const M_IMPOSTOR: u32 = 32768u;  // drawn with IMPOSTOR_MODE, turned to the eye
const M_ALPHA: u32 = 65536u;
const M_WEB_CARD: u32 = 131072u;
const M_ICE: u32 = 262144u;
const M_SMOKE: u32 = 524288u;
const M_TINTED_ICE: u32 = 1048576u;
const M_POOL: u32 = 2097152u;
const M_FACE: u32 = 4194304u;
const M_PROJECTED: u32 = 8388608u;  // maps along the world's axes, a repeat over alpha_cutoff m
const M_HAS_CLEAR: u32 = 16777216u;
const M_POLISHED: u32 = 33554432u;
const M_SPARKLE: u32 = 67108864u;  // amount in emissive.w
const M_SEE_THROUGH: u32 = 134217728u;  // shows what lies behind it
const M_SUGAR: u32 = 268435456u;  // amount in emissive.w
const M_NIGHT_GLOW: u32 = 536870912u;
const M_BODY: u32 = 1073741824u;  // terrain type in views
const M_STREAM: u32 = 2147483648u;
const VIEWS_BREW: u32 = 16777216u;  // a moving liquid, in views
const IMPOSTOR_MODE: u32 = 6u;
const NO_TEXTURE: u32 = 0xFFFFFFFFu;
const SKINNED: u32 = 0x80000000u;

// G-buffer shading bits, in the material target's alpha.
const G_WATER: u32 = 1u;
const G_FOLIAGE: u32 = 2u;
const G_TERRAIN: u32 = 4u;
const G_INDOOR: u32 = 8u;
const G_KEY_LAMP: u32 = 16u;
const G_NO_MIRROR: u32 = 32u;  // never stored
const G_GLOWS: u32 = 64u;
const G_MOVES: u32 = 128u;  // no snow settles
const G_VOLUME: u32 = 256u;  // never stored
const G_VOLUME_LIT: u32 = 512u;  // never stored

// Roughness by surface kind; kind 9 is molten rock.
const KIND_ROUGHNESS = array<f32, 11>(0.8, 0.75, 0.7, 0.35, 0.95, 0.95, 0.7, 0.06, 0.55, 0.8, 0.3);
const KIND_MOLTEN: u32 = 9u;

// The land record word.
const LW_TYPE: u32 = 0x1Fu;
const LW_ROAD_SHIFT: u32 = 5u;
const LW_SW_TO_NE: u32 = 128u;
const LW_BUILDING: u32 = 256u;
const LW_LOOK_SHIFT: u32 = 9u;
const LW_SIZE_SHIFT: u32 = 13u;
const LW_WATER: u32 = 1048576u;
const LW_SWASH_SHIFT: u32 = 21u;
const LW_SWASH_STEP: f32 = 0.05;
const LW_BANK_SHIFT: u32 = 27u;
const LW_BANK_MOST: f32 = 1.6;
const LW_BANK_CLEAR: f32 = 0.05;
const LW_FALL_TYPE: u32 = 22u;
const LW_POOL_OVER: f32 = 0.5;
const WATER_TILT_MOST: f32 = 0.12;
const WATER_TILT_FALLS: f32 = 0.75;
const LAND_CELL: f32 = 24.0;
const SHORE_TEXEL: f32 = 3.0;

// The most any pass writes into the half-float HDR target.
const HDR_MOST: f32 = 60000.0;
const PI: f32 = 3.14159265;

// One drawn instance: this frame's and last frame's row-major 3 × 4 transforms.
struct Instance {
  m0: vec4<f32>,
  m1: vec4<f32>,
  m2: vec4<f32>,
  p0: vec4<f32>,
  p1: vec4<f32>,
  p2: vec4<f32>,
  mesh: u32,
  object: u32,
  cell: u32,  // the cell slot it is seen through, 0 outdoors
  sway: u32,  // two half floats: how much the wind sways it, its height; SKINNED when posed
}

struct Material {
  base_color: vec4<f32>,
  emissive: vec4<f32>,
  tex_base: u32,
  tex_normal: u32,
  tex_height: u32,
  tex_rough_metal: u32,
  tex_occlusion: u32,
  tex_metal: u32,
  flags: u32,
  kind: u32,
  roughness: f32,
  metal: f32,
  alpha_cutoff: f32,
  views: u32,  // an impostor's views in the low byte, views to an atlas row in the next
}

struct TerrainCell {
  count: u32,
  flags: u32,
  cut_first: u32,
  cut_count: u32,
  // picture, alpha map, rotation | kind << 8 | terrain type << 16, tiling bits
  layers: array<vec4<u32>, 6>,
}

// The atmosphere's uniform; two entries for the two moons.
struct Air {
  rayleigh: vec4<f32>,
  mie: vec4<f32>,
  ozone: vec4<f32>,
  ground: vec4<f32>,
  sun: vec4<f32>,
  eye: vec4<f32>,
  haze: vec4<f32>,
  haze_light: vec4<f32>,
  moon_dir: array<vec4<f32>, 2>,
  moon_u: array<vec4<f32>, 2>,
  moon_v: array<vec4<f32>, 2>,
  moon_info: array<vec4<u32>, 2>,
  moon_light: array<vec4<f32>, 2>,
  deck_laying: vec4<f32>,
  deck: vec4<f32>,
  deck_info: vec4<u32>,
  deck_scroll: vec4<f32>,
  stars: vec4<f32>,
  sun_disc: vec4<f32>,
  cloud: vec4<f32>,
  cloud_laying: vec4<f32>,
  cloud_offset: vec4<f32>,
  cloud_sun: vec4<f32>,
  cloud_sky: vec4<f32>,
  cloud_march: vec4<f32>,
  cloud_storm: vec4<f32>,
  cloud_shadow: vec4<f32>,
  cloud_glow: vec4<f32>,
}

// The far terrain's parameters.
struct FarParams {
  origin: vec2<f32>,  // the field's first texel
  texel: f32,
  size: f32,
  near_min: vec2<f32>,  // the square the exact cells draw
  near_max: vec2<f32>,
  material: u32,
  smoothed: u32,
  water_side: u32,  // 0: no water records
  pad: u32,
}

// One land vertex: its height, how far inside water it lies (negative on land), the water's
// level there and its record word.
struct LandVertex {
  height: f32,
  inside: f32,
  level: f32,
  word: u32,
}

// The water at a point: how far inside it lies (metres, negative on land), its level, the
// depth over the ground and the look of its body.
struct WaterHere {
  inside: f32,
  level: f32,
  depth: f32,
  look: u32,
}

// The shore at a point: signed distance to the water's edge, the landward direction and the
// water's width (0: no shore field there).
struct ShoreHere {
  edge: f32,
  landward: vec2<f32>,
  width: f32,
}

// The air at a height: what scatters and what is taken, per km.
struct Medium {
  scattering: vec3<f32>,
  extinction: vec3<f32>,
  mie_scattering: f32,
  rayleigh_scattering: vec3<f32>,
}

@group(0) @binding(0) var<uniform> frame: Frame;
@group(0) @binding(1) var<storage, read> exposure_in: array<f32, 4>;
@group(0) @binding(2) var sky_view_table: texture_2d<f32>;
@group(0) @binding(3) var transmittance_lut: texture_2d<f32>;
@group(0) @binding(4) var air_sampler: sampler;
@group(0) @binding(5) var<uniform> air: Air;
@group(0) @binding(6) var land_field: texture_2d<u32>;
@group(0) @binding(7) var far_land: texture_2d<u32>;
@group(0) @binding(8) var<uniform> far_rings: FarParams;
@group(0) @binding(9) var shore_field: texture_2d<f32>;

// --- the frame ---------------------------------------------------------------------------

fn has(bit: u32) -> bool {
  return (frame.switches.w & bit) != 0u;
}

// The exposure the HDR target is drawn at this frame.
fn pre_exposure() -> f32 {
  return exposure_in[0];
}

fn luma(c: vec3<f32>) -> f32 {
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// A surface's motion since last frame in texture coordinates, without this frame's jitter.
fn motion_of(cur: vec4<f32>, prev: vec4<f32>) -> vec2<f32> {
  return (cur.xy / cur.w - frame.jitter.xy - prev.xy / prev.w) * vec2<f32>(0.5, -0.5);
}

// The unit view ray through a device point, taken from the point at infinity (depth 0).
fn view_line(ndc: vec2<f32>) -> vec3<f32> {
  let far_point = frame.inv_view_proj * vec4<f32>(ndc, 0.0, 1.0);
  return normalize(far_point.xyz);
}

// The light kept at a point under the pools of darkness round the feet.
fn umbra(p: vec3<f32>) -> f32 {
  var kept = 1.0;
  for (var i = 0u; i < 8u; i++) {
    let pool_at = frame.umbrae[i];
    if (pool_at.w <= 0.0) {
      break;
    }
    let r = length(p.xy - pool_at.xy) / pool_at.w;
    let pool = (1.0 - smoothstep(0.25, 1.0, r)) * (1.0 - smoothstep(0.25, 1.0, abs(p.z - pool_at.z)));
    kept = kept * (1.0 - 0.7 * pool);
  }
  return kept;
}

// A cobweb card is hidden while its silk is drawn.
fn web_card_hidden(flags: u32) -> bool {
  return has(F_WEBS) && (flags & M_WEB_CARD) != 0u;
}

// A point through a row-major 3 × 4 transform, and a direction without its translation.
fn xform(m0: vec4<f32>, m1: vec4<f32>, m2: vec4<f32>, p: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(dot(m0.xyz, p) + m0.w, dot(m1.xyz, p) + m1.w, dot(m2.xyz, p) + m2.w);
}

fn xform_dir(m0: vec4<f32>, m1: vec4<f32>, m2: vec4<f32>, d: vec3<f32>) -> vec3<f32> {
  return vec3<f32>(dot(m0.xyz, d), dot(m1.xyz, d), dot(m2.xyz, d));
}

// Octahedral normals: a unit vector folded onto the square -1..1 and back.
fn oct_wrap(v: vec2<f32>) -> vec2<f32> {
  let sign_of = select(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, 1.0), v >= vec2<f32>(0.0, 0.0));
  return (vec2<f32>(1.0, 1.0) - abs(v.yx)) * sign_of;
}

fn oct_encode(n: vec3<f32>) -> vec2<f32> {
  let p = n.xy / (abs(n.x) + abs(n.y) + abs(n.z));
  if (n.z < 0.0) {
    return oct_wrap(p);
  }
  return p;
}

fn oct_decode(e: vec2<f32>) -> vec3<f32> {
  var n = vec3<f32>(e.x, e.y, 1.0 - abs(e.x) - abs(e.y));
  let t = clamp(-n.z, 0.0, 1.0);
  n.x = n.x + select(t, -t, n.x >= 0.0);
  n.y = n.y + select(t, -t, n.y >= 0.0);
  return normalize(n);
}

// --- sky, fog and surfaces ------------------------------------------------------------------

// The fog-coloured sky with the sun in it, as the game's own sky is drawn without the physical
// atmosphere.
fn sky_colour(dir: vec3<f32>) -> vec3<f32> {
  let s = max(dot(dir, frame.sun_dir.xyz), 0.0);
  return frame.fog.rgb + frame.sun.rgb * (pow(s, 3000.0) * 40.0 + pow(s, 16.0) * 0.15);
}

// The share of the world's fog over a ground distance.
fn fog_amount(dist: f32) -> f32 {
  return smoothstep(frame.fog.w, frame.params.x, dist);
}

// GGX specular with Schlick's Fresnel, roughness squared floored at 0.002.
fn ggx(n: vec3<f32>, v: vec3<f32>, l: vec3<f32>, roughness: f32, f0: vec3<f32>) -> vec3<f32> {
  let h = normalize(v + l);
  let nl = max(dot(n, l), 0.0);
  let nv = max(dot(n, v), 1e-4);
  let nh = max(dot(n, h), 0.0);
  let vh = max(dot(v, h), 0.0);
  let a = max(roughness * roughness, 0.002);
  let a2 = a * a;
  let d_denom = nh * nh * (a2 - 1.0) + 1.0;
  let d = a2 / (PI * d_denom * d_denom);
  let k = a * 0.5;
  let vis = 0.25 / ((nl * (1.0 - k) + k) * (nv * (1.0 - k) + k));
  let fresnel = f0 + (vec3<f32>(1.0, 1.0, 1.0) - f0) * pow(1.0 - vh, 5.0);
  return fresnel * (d * vis);
}

// The analytic fit to the split-sum table: what the surrounding light reflects.
fn env_brdf(f0: vec3<f32>, roughness: f32, nv: f32) -> vec3<f32> {
  let c0 = vec4<f32>(-1.0, -0.0275, -0.572, 0.022);
  let c1 = vec4<f32>(1.0, 0.0425, 1.04, -0.04);
  let r = roughness * c0 + c1;
  let a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
  let ab = vec2<f32>(-1.04, 1.04) * a004 + r.zw;
  return f0 * ab.x + vec3<f32>(ab.y, ab.y, ab.y);
}

// --- molten rock ----------------------------------------------------------------------------

// How hot a material's surface is: x the share that glows, y its heat, from the kind and the
// emissive strength.
fn molten_heat(kind: u32, emissive: f32) -> vec2<f32> {
  if (kind != KIND_MOLTEN) {
    return vec2<f32>(0.0, 0.0);
  }
  let heat = clamp(emissive, 0.0, 1.0);
  return vec2<f32>(smoothstep(0.05, 0.6, heat), heat);
}

// The glow of molten rock at a place, breathing with periods of 7.5 s and 20 s: rgb its colour,
// w its emissive strength.
fn molten_glow(heat: vec2<f32>, p: vec2<f32>) -> vec4<f32> {
  let t = frame.sun_light.w;
  let phase = land_noise(p, 3.0) * 6.2831853;
  let breath = 0.5 + 0.3 * sin(t * 6.2831853 / 7.5 + phase) + 0.2 * sin(t * 6.2831853 / 20.0 + phase * 0.5);
  let hot = clamp(heat.y * (0.75 + 0.5 * breath), 0.0, 1.0);
  let colour = mix(vec3<f32>(0.55, 0.06, 0.01), vec3<f32>(1.0, 0.62, 0.18), hot);
  return vec4<f32>(colour, hot * (0.8 + 0.4 * breath));
}

// The light molten rock gives: 0.6 scene units per unit of glow, held between 1.8 and 2.2
// times white on screen.
fn molten_light(albedo: vec3<f32>, glow: f32) -> vec3<f32> {
  let light = albedo * glow * 0.6;
  let seen = luma(light) * pre_exposure();
  if (seen <= 1e-6) {
    return light;
  }
  let held = clamp(seen, 1.8 * min(glow, 1.0), 2.2);
  return light * (held / seen);
}

// --- wind -----------------------------------------------------------------------------------

// A hash of a lattice point, 0 to 1.
fn gust_hash(c: vec2<i32>) -> f32 {
  var h = (bitcast<u32>(c.x) * 0x8DA6B343u) ^ (bitcast<u32>(c.y) * 0xD8163841u);
  h = (h ^ (h >> 15u)) * 0x2C1B3C6Du;
  h = (h ^ (h >> 12u)) * 0x297A2D39u;
  h = h ^ (h >> 15u);
  return f32(h >> 8u) * (1.0 / 16777216.0);
}

// Smooth value noise over the unit lattice, 0 to 1.
fn gust_noise(q: vec2<f32>) -> f32 {
  let cell = floor(q);
  let f = q - cell;
  let c = vec2<i32>(cell);
  let u = f * f * (vec2<f32>(3.0, 3.0) - 2.0 * f);
  let a = gust_hash(c);
  let b = gust_hash(c + vec2<i32>(1, 0));
  let d = gust_hash(c + vec2<i32>(0, 1));
  let e = gust_hash(c + vec2<i32>(1, 1));
  return mix(mix(a, b, u.x), mix(d, e, u.x), u.y);
}

// Two gust values, 0 to 1, at a foot: patches 16 m along the wind by 22 m across and eddies
// 5 m by 7 m, carried downwind at 4 m/s and repeating over a 600 s lap, laid over a 2,048 m
// square of the world so that the pattern does not swim when render space is re-centred.
fn wind_gust(foot: vec2<f32>, along: vec2<f32>, t: f32) -> vec2<f32> {
  let block = vec2<f32>(origin_block() % vec2<i32>(32, 32)) * 192.0;
  let world = (foot + block) % vec2<f32>(2048.0, 2048.0);
  let lap = t - floor(t / 600.0) * 600.0;
  let moved = world - along * (4.0 * lap);
  let across = vec2<f32>(-along.y, along.x);
  let q = vec2<f32>(dot(moved, along), dot(moved, across));
  return vec2<f32>(gust_noise(q / vec2<f32>(16.0, 22.0)),
                   gust_noise(q / vec2<f32>(5.0, 7.0) + vec2<f32>(17.0, 5.0)));
}

// The direction a storm leans growth: the breeze's way turned toward the rain's drive.
fn gale_way(along: vec2<f32>) -> vec2<f32> {
  let driven = frame.gale.yz;
  if (dot(driven, driven) < 1e-8) {
    return along;
  }
  let way = mix(along, normalize(driven), clamp(frame.gale.x, 0.0, 1.0));
  if (dot(way, way) < 1e-8) {
    return along;
  }
  return normalize(way);
}

// How far the wind moves a point of growth: a lean downwind, a slow sway, a quick flutter
// across and the storm's steady lean, each growing with the point's share of the height; the
// point keeps its distance from the foot.
fn sway_at(foot: vec3<f32>, p: vec3<f32>, share: f32, tall: f32, t: f32) -> vec3<f32> {
  let breeze = frame.wind.xy;
  let strength = length(breeze);
  var along = vec2<f32>(0.82, 0.57);
  if (strength > 1e-4) {
    along = breeze / strength;
  }
  let s = clamp(share, 0.0, 1.0);
  let bend = s * s * tall;
  let n = wind_gust(foot.xy, along, t);
  let seed = gust_hash(vec2<i32>(floor(foot.xy * 4.0))) * 6.2831853;
  let lean = along * (strength * 0.04 * (0.5 + frame.wind.z) * bend);
  let sway = along * (sin(t * 1.7 + seed) * 0.02 * strength * (0.5 + n.x) * bend);
  let flutter = vec2<f32>(-along.y, along.x) * (sin(t * 7.3 + seed * 3.0) * 0.006 * n.y * s * tall);
  let storm = gale_way(along) * (frame.gale.x * 0.08 * bend);
  let moved = lean + sway + flutter + storm;
  let reach = max(length(p - foot), 1e-3);
  let drop = min(dot(moved, moved) / (2.0 * reach), reach);
  return vec3<f32>(moved, -drop);
}

// --- glow and lamplight ---------------------------------------------------------------------

const LAMPLIGHT: vec3<f32> = vec3<f32>(1.0, 0.58, 0.26);

// A glowing surface's light: 0.3 scene units per unit of emissive, held between 1.6 and 12
// times white on screen.
fn glow_of(colour: vec3<f32>, emissive: f32) -> vec3<f32> {
  if (emissive <= 0.0) {
    return vec3<f32>(0.0, 0.0, 0.0);
  }
  let light = colour * emissive * 0.3;
  if (!has(F_PHYSICAL)) {
    return colour * emissive;
  }
  let seen = luma(light) * pre_exposure();
  if (seen <= 1e-6) {
    return light;
  }
  return light * (clamp(seen, 1.6, 12.0) / seen);
}

// A lit window from dusk to dawn: rgb its colour turned toward lamplight, w its glow.
fn night_lit(colour: vec3<f32>, strength: f32) -> vec4<f32> {
  let night = 1.0 - smoothstep(0.15, 0.45, air.eye.z);
  return vec4<f32>(mix(colour, LAMPLIGHT, 0.6), strength * night);
}

// The lamps' light on a face outdoors, held so that with the other light it takes no more than
// the frame's ceiling (gale.w; none when 0).
fn lamps_held(lamps: vec3<f32>, other: vec3<f32>) -> vec3<f32> {
  let ceiling = frame.gale.w;
  if (ceiling <= 0.0) {
    return lamps;
  }
  let room = max(ceiling - luma(other), 0.0);
  let l = luma(lamps);
  if (l <= room || l <= 1e-9) {
    return lamps;
  }
  return lamps * (room / l);
}

// The same for a face that takes nothing else.
fn lamps_held_open(lamps: vec3<f32>) -> vec3<f32> {
  return lamps_held(lamps, vec3<f32>(0.0, 0.0, 0.0));
}

// --- shading --------------------------------------------------------------------------------

// A lit surface, pre-exposed: the sun (foliage passes 0.25 of it lit from behind), the sky or
// the rooms' light with the occlusion, the lamps' diffuse light and the bounce light (rgb, w its
// weight), the flat sky mirrored, and the surface's own glow.
fn shade_lit(albedo: vec3<f32>, n: vec3<f32>, v: vec3<f32>, roughness: f32, metal: f32,
             emissive: f32, bits: u32, sun_vis: f32, ao: f32, lamps: vec3<f32>,
             bounce: vec4<f32>) -> vec3<f32> {
  let l = frame.sun_dir.xyz;
  let nl = dot(n, l);
  var sun_share = max(nl, 0.0);
  if ((bits & G_FOLIAGE) != 0u) {
    sun_share = sun_share + max(-nl, 0.0) * 0.25;
  }
  let indoor = (bits & G_INDOOR) != 0u;
  var around = frame.sky_light.rgb * (0.6 + 0.4 * n.z);
  var sun = frame.sun_light.rgb * sun_vis;
  if (indoor) {
    around = frame.indoor_light.rgb;
    sun = vec3<f32>(0.0, 0.0, 0.0);
  }
  around = mix(around, bounce.rgb, clamp(bounce.a, 0.0, 1.0)) * ao;
  let f0 = mix(vec3<f32>(0.04, 0.04, 0.04), albedo, metal);
  let nv = max(dot(n, v), 0.0);
  var lit = lamps;
  if (!indoor) {
    lit = lamps_held(lamps, sun * sun_share + around);
  }
  let diffuse = albedo * (1.0 - metal) * (sun * sun_share + around + lit);
  var specular = env_brdf(f0, roughness, nv) * around;
  if (nl > 0.0) {
    specular = specular + ggx(n, v, l, roughness, f0) * sun * nl;
  }
  return (diffuse + specular) * pre_exposure() + glow_of(albedo, emissive) * pre_exposure();
}

// A surface as the game's own client lights it: its colours raised to 2.2, the sun's by its
// facing and the ambient over all, pre-exposed.
fn lit_as_retail(albedo: vec3<f32>, n: vec3<f32>, bits: u32) -> vec3<f32> {
  let sun = pow(clamp(frame.sun.rgb, vec3<f32>(0.0, 0.0, 0.0), vec3<f32>(1.0, 1.0, 1.0)), vec3<f32>(2.2, 2.2, 2.2));
  let ambient = pow(clamp(frame.ambient.rgb, vec3<f32>(0.0, 0.0, 0.0), vec3<f32>(1.0, 1.0, 1.0)), vec3<f32>(2.2, 2.2, 2.2));
  var facing = max(dot(n, frame.sun_dir.xyz), 0.0);
  if ((bits & G_FOLIAGE) != 0u) {
    facing = max(facing, abs(dot(n, frame.sun_dir.xyz)) * 0.25);
  }
  if ((bits & G_INDOOR) != 0u) {
    facing = 0.0;
  }
  return albedo * (sun * facing + ambient) * pre_exposure();
}

// A surface lit by the sun and the sky alone, in the frame's lighting.
fn shade(albedo: vec3<f32>, n: vec3<f32>, v: vec3<f32>, roughness: f32, metal: f32,
         emissive: f32, bits: u32, sun_vis: f32) -> vec3<f32> {
  if (has(F_PHYSICAL)) {
    return shade_lit(albedo, n, v, roughness, metal, emissive, bits, sun_vis, 1.0,
                     vec3<f32>(0.0, 0.0, 0.0), vec4<f32>(0.0, 0.0, 0.0, 0.0));
  }
  return lit_as_retail(albedo, n, bits) * mix(1.0, sun_vis, 0.7) + glow_of(albedo, emissive);
}

// --- the land field ---------------------------------------------------------------------------

fn has_land() -> bool {
  return frame.land.z > 0.0 && frame.land.w > 0.0;
}

// Render space's origin block, and its first land cell.
fn origin_block() -> vec2<i32> {
  return vec2<i32>(bitcast<i32>(frame.surfaces.z), bitcast<i32>(frame.surfaces.w));
}

fn origin_cells() -> vec2<i32> {
  return origin_block() * 8;
}

fn land_vertex(c: vec2<i32>) -> LandVertex {
  let size = vec2<i32>(textureDimensions(land_field, 0));
  let t = textureLoad(land_field, clamp(c, vec2<i32>(0, 0), size - vec2<i32>(1, 1)), 0);
  return LandVertex(bitcast<f32>(t.x), bitcast<f32>(t.y), bitcast<f32>(t.z), t.w);
}

// A vertex of the far terrain's water records (the land vertices of the far field).
fn far_vertex(c: vec2<i32>) -> LandVertex {
  let size = vec2<i32>(textureDimensions(far_land, 0));
  let t = textureLoad(far_land, clamp(c, vec2<i32>(0, 0), size - vec2<i32>(1, 1)), 0);
  return LandVertex(bitcast<f32>(t.x), bitcast<f32>(t.y), bitcast<f32>(t.z), t.w);
}

// A point in the land field's vertex units (24 m a unit from its first vertex).
fn water_cell(p: vec2<f32>) -> vec2<f32> {
  return (p - frame.land.xy) / LAND_CELL;
}

// Whether a cell's south-west corner lies inside the field with its three neighbours.
fn cell_inside(c: vec2<i32>) -> bool {
  return c.x >= 0 && c.y >= 0 && f32(c.x + 1) < frame.land.z && f32(c.y + 1) < frame.land.w;
}

// How far inside the water a vertex lies and the water's level there.
fn water_vertex(c: vec2<i32>) -> vec2<f32> {
  let v = land_vertex(c);
  return vec2<f32>(v.inside, v.level);
}

// A value on the game's two triangles of a cell from its corners (SW, SE, NW, NE): the cut
// runs south-west to north-east when `cut`, else south-east to north-west.
fn on_triangles(cut: bool, a: vec4<f32>, f: vec2<f32>) -> f32 {
  if (cut) {
    if (f.x >= f.y) {
      return a.x + f.x * (a.y - a.x) + f.y * (a.w - a.y);
    }
    return a.x + f.y * (a.z - a.x) + f.x * (a.w - a.z);
  }
  if (f.x + f.y <= 1.0) {
    return a.x + f.x * (a.y - a.x) + f.y * (a.z - a.x);
  }
  return a.w + (1.0 - f.x) * (a.z - a.w) + (1.0 - f.y) * (a.y - a.w);
}

// The slope of those triangles per vertex step, east and north.
fn triangles_slope(cut: bool, a: vec4<f32>, f: vec2<f32>) -> vec2<f32> {
  if (cut) {
    if (f.x >= f.y) {
      return vec2<f32>(a.y - a.x, a.w - a.y);
    }
    return vec2<f32>(a.w - a.z, a.z - a.x);
  }
  if (f.x + f.y <= 1.0) {
    return vec2<f32>(a.y - a.x, a.z - a.x);
  }
  return vec2<f32>(a.w - a.z, a.w - a.y);
}

// The four corners of the cell holding a point, SW, SE, NW, NE.
struct LandCell {
  inside: bool,
  cut: bool,
  f: vec2<f32>,
  sw: LandVertex,
  se: LandVertex,
  nw: LandVertex,
  ne: LandVertex,
}

fn land_cell(p: vec2<f32>) -> LandCell {
  let q = water_cell(p);
  let base = floor(q);
  let c = vec2<i32>(base);
  var cell: LandCell;
  cell.inside = has_land() && cell_inside(c);
  cell.f = q - base;
  cell.sw = land_vertex(c);
  cell.se = land_vertex(c + vec2<i32>(1, 0));
  cell.nw = land_vertex(c + vec2<i32>(0, 1));
  cell.ne = land_vertex(c + vec2<i32>(1, 1));
  cell.cut = (cell.sw.word & LW_SW_TO_NE) != 0u;
  return cell;
}

fn cell_heights(cell: LandCell) -> vec4<f32> {
  return vec4<f32>(cell.sw.height, cell.se.height, cell.nw.height, cell.ne.height);
}

fn cell_levels(cell: LandCell) -> vec4<f32> {
  return vec4<f32>(cell.sw.level, cell.se.level, cell.nw.level, cell.ne.level);
}

fn cell_insides(cell: LandCell) -> vec4<f32> {
  return vec4<f32>(cell.sw.inside, cell.se.inside, cell.nw.inside, cell.ne.inside);
}

fn bilinear(a: vec4<f32>, f: vec2<f32>) -> f32 {
  return (1.0 - f.y) * ((1.0 - f.x) * a.x + f.x * a.y) + f.y * ((1.0 - f.x) * a.z + f.x * a.w);
}

// The game's ground height at a point; 0 outside the field.
fn land_height(p: vec2<f32>) -> f32 {
  let cell = land_cell(p);
  if (!cell.inside) {
    return 0.0;
  }
  return on_triangles(cell.cut, cell_heights(cell), cell.f);
}

// A hash of a cell of the world's land lattice, anchored to the world (not render space).
fn land_hash(c: vec2<i32>) -> u32 {
  var h = (bitcast<u32>(c.x) * 0x9E3779B1u) ^ (bitcast<u32>(c.y) * 0x85EBCA77u);
  h = (h ^ (h >> 15u)) * 0x27D4EB2Fu;
  h = (h ^ (h >> 13u)) * 0xC2B2AE3Du;
  return h ^ (h >> 16u);
}

fn hash_unit(h: u32) -> f32 {
  return f32(h >> 8u) * (1.0 / 16777216.0);
}

// Smooth value noise, 0 to 1, with its slope per unit, over a lattice of the given scale whose
// cells are counted in the world, so that the pattern stays put when render space moves.
fn land_noise_sloped(p: vec2<f32>, scale: f32) -> vec3<f32> {
  let shift = vec2<f32>(origin_block()) * (192.0 / scale);
  let whole = floor(shift);
  let q = p / scale + (shift - whole);
  let base = floor(q);
  let c = vec2<i32>(base) + vec2<i32>(whole);
  let f = q - base;
  let u = f * f * (vec2<f32>(3.0, 3.0) - 2.0 * f);
  let du = 6.0 * f * (vec2<f32>(1.0, 1.0) - f);
  let a = hash_unit(land_hash(c));
  let b = hash_unit(land_hash(c + vec2<i32>(1, 0)));
  let d = hash_unit(land_hash(c + vec2<i32>(0, 1)));
  let e = hash_unit(land_hash(c + vec2<i32>(1, 1)));
  let value = a + (b - a) * u.x + (d - a) * u.y + (a - b - d + e) * u.x * u.y;
  let slope = du * vec2<f32>((b - a) + (a - b - d + e) * u.y, (d - a) + (a - b - d + e) * u.x) / scale;
  return vec3<f32>(value, slope);
}

fn land_noise(p: vec2<f32>, scale: f32) -> f32 {
  return land_noise_sloped(p, scale).x;
}

// The same noise at a world position given directly.
fn world_noise(w: vec2<f32>, scale: f32) -> f32 {
  let q = w / scale;
  let base = floor(q);
  let c = vec2<i32>(base);
  let f = q - base;
  let u = f * f * (vec2<f32>(3.0, 3.0) - 2.0 * f);
  let a = hash_unit(land_hash(c));
  let b = hash_unit(land_hash(c + vec2<i32>(1, 0)));
  let d = hash_unit(land_hash(c + vec2<i32>(0, 1)));
  let e = hash_unit(land_hash(c + vec2<i32>(1, 1)));
  return mix(mix(a, b, u.x), mix(d, e, u.x), u.y);
}

// Metres the water's edge wanders from the land field's line, and the shore's finer wander.
fn edge_wander(p: vec2<f32>) -> f32 {
  return (land_noise(p, 9.0) - 0.5) * 3.0 + (land_noise(p, 3.1) - 0.5) * 1.0;
}

fn shore_wander(p: vec2<f32>) -> f32 {
  return (land_noise(p, 4.3) - 0.5) * 1.2 + (land_noise(p, 1.7) - 0.5) * 0.4;
}

// --- water, shores and banks ------------------------------------------------------------------

// The water at a point of the land field: how far inside it lies (metres, the edge moved by
// `wander`), its level on the triangles, the depth over the ground and its body's look.
fn water_here(p: vec2<f32>, wander: f32) -> WaterHere {
  let cell = land_cell(p);
  if (!cell.inside) {
    return WaterHere(-240.0, 0.0, 0.0, 0u);
  }
  let inside = bilinear(cell_insides(cell), cell.f) + wander;
  let level = on_triangles(cell.cut, cell_levels(cell), cell.f);
  let ground = on_triangles(cell.cut, cell_heights(cell), cell.f);
  let look = (cell.sw.word >> LW_LOOK_SHIFT) & 15u;
  return WaterHere(inside, level, max(level - ground, 0.0), look);
}

// The water of the far terrain's records at a point; none (inside -240) without them.
fn far_water_here(p: vec2<f32>) -> WaterHere {
  if (far_rings.water_side == 0u) {
    return WaterHere(-240.0, 0.0, 0.0, 0u);
  }
  let q = (p - far_rings.origin) / far_rings.texel;
  let base = floor(q);
  let c = vec2<i32>(base);
  let f = q - base;
  let side = i32(far_rings.water_side);
  if (c.x < 0 || c.y < 0 || c.x + 1 >= side || c.y + 1 >= side) {
    return WaterHere(-240.0, 0.0, 0.0, 0u);
  }
  let sw = far_vertex(c);
  let se = far_vertex(c + vec2<i32>(1, 0));
  let nw = far_vertex(c + vec2<i32>(0, 1));
  let ne = far_vertex(c + vec2<i32>(1, 1));
  let cut = (sw.word & LW_SW_TO_NE) != 0u;
  let inside = bilinear(vec4<f32>(sw.inside, se.inside, nw.inside, ne.inside), f);
  let level = on_triangles(cut, vec4<f32>(sw.level, se.level, nw.level, ne.level), f);
  let ground = on_triangles(cut, vec4<f32>(sw.height, se.height, nw.height, ne.height), f);
  return WaterHere(inside, level, max(level - ground, 0.0), (sw.word >> LW_LOOK_SHIFT) & 15u);
}

// The near field's water where it has an answer, else the far terrain's.
fn water_from(p: vec2<f32>, wander: f32) -> WaterHere {
  if (has_land() && land_cell(p).inside) {
    return water_here(p, wander);
  }
  return far_water_here(p);
}

// The shore field at a point (a texel every 3 m from the land field's first vertex).
fn shore_at(p: vec2<f32>) -> ShoreHere {
  let size = vec2<f32>(textureDimensions(shore_field, 0));
  let uv = ((p - frame.land.xy) / SHORE_TEXEL + vec2<f32>(0.5, 0.5)) / size;
  let t = textureSampleLevel(shore_field, air_sampler, uv, 0.0);
  return ShoreHere(t.x, t.yz, t.w);
}

// How steeply the shore falls toward the water at a point, 0 (flat) to 1.
fn shore_sloped(p: vec2<f32>) -> f32 {
  let here = shore_at(p);
  if (here.width <= 0.0) {
    return 0.0;
  }
  return 1.0 - smoothstep(0.0, 6.0, abs(here.edge + shore_wander(p)));
}

// One corner's bank: (rise a unit across, how far from the edge the bank starts).
fn bank_of(word: u32) -> vec2<f32> {
  let k = f32(word >> LW_BANK_SHIFT) / 31.0;
  let rise = LW_BANK_MOST * k * k;
  if (rise <= 0.0) {
    return vec2<f32>(0.0, 0.0);
  }
  return vec2<f32>(rise, max(12.0 - LW_BANK_CLEAR / max(rise, 0.0001), 0.0));
}

// The bank at a point: its rise and shift, bilinear over the cell's corners (0 outside).
fn banks_at(p: vec2<f32>) -> vec2<f32> {
  let cell = land_cell(p);
  if (!cell.inside) {
    return vec2<f32>(0.0, 0.0);
  }
  let a = bank_of(cell.sw.word);
  let b = bank_of(cell.se.word);
  let c = bank_of(cell.nw.word);
  let d = bank_of(cell.ne.word);
  return vec2<f32>(bilinear(vec4<f32>(a.x, b.x, c.x, d.x), cell.f),
                   bilinear(vec4<f32>(a.y, b.y, c.y, d.y), cell.f));
}

// How far up from the water's edge the bank reaches, metres, for a rise.
fn bank_reach(rise: f32) -> f32 {
  if (rise <= 0.0) {
    return 0.0;
  }
  return max(12.0 - LW_BANK_CLEAR / max(rise, 0.0001), 0.0);
}

// A corner that is the ground of a fall's face or foot.
fn fall_corner(v: LandVertex) -> bool {
  return (v.word & LW_TYPE) == LW_FALL_TYPE && (v.word & LW_WATER) == 0u;
}

// The share of a point's cell corners that are fall ground, weighted by nearness.
fn fall_share(p: vec2<f32>) -> f32 {
  let cell = land_cell(p);
  if (!cell.inside) {
    return 0.0;
  }
  let a = vec4<f32>(select(0.0, 1.0, fall_corner(cell.sw)), select(0.0, 1.0, fall_corner(cell.se)),
                    select(0.0, 1.0, fall_corner(cell.nw)), select(0.0, 1.0, fall_corner(cell.ne)));
  return bilinear(a, cell.f);
}

// True where no pool may lie: outside the field, water standing over the ground, a level
// tilting too steeply, or a tilting level over land corners close in height.
fn no_pool(p: vec2<f32>) -> bool {
  let cell = land_cell(p);
  if (!cell.inside) {
    return true;
  }
  let levels = cell_levels(cell);
  let heights = cell_heights(cell);
  if (on_triangles(cell.cut, levels, cell.f) - on_triangles(cell.cut, heights, cell.f) > LW_POOL_OVER) {
    return true;
  }
  let tilt = length(triangles_slope(cell.cut, levels, cell.f)) / LAND_CELL;
  if (tilt > WATER_TILT_FALLS) {
    return true;
  }
  if (tilt <= WATER_TILT_MOST) {
    return false;
  }
  let water = vec4<bool>((cell.sw.word & LW_WATER) != 0u, (cell.se.word & LW_WATER) != 0u,
                         (cell.nw.word & LW_WATER) != 0u, (cell.ne.word & LW_WATER) != 0u);
  if (all(water)) {
    return false;
  }
  var low = 3.0e38;
  var high = -3.0e38;
  var any_water = false;
  for (var i = 0u; i < 4u; i++) {
    if (water[i]) {
      low = min(low, heights[i]);
      high = max(high, heights[i]);
      any_water = true;
    }
  }
  if (!any_water) {
    return true;
  }
  return high - low <= WATER_TILT_MOST * LAND_CELL;
}

// Whether the water at a point lies flat enough to show as a still plain.
fn water_plain(p: vec2<f32>) -> bool {
  let cell = land_cell(p);
  if (!cell.inside) {
    return true;
  }
  return length(triangles_slope(cell.cut, cell_levels(cell), cell.f)) / LAND_CELL <= WATER_TILT_MOST;
}

// The swash of the water's look at a point, metres.
fn swash_at(p: vec2<f32>) -> f32 {
  let cell = land_cell(p);
  if (!cell.inside) {
    return 0.0;
  }
  let a = vec4<f32>(f32((cell.sw.word >> LW_SWASH_SHIFT) & 63u), f32((cell.se.word >> LW_SWASH_SHIFT) & 63u),
                    f32((cell.nw.word >> LW_SWASH_SHIFT) & 63u), f32((cell.ne.word >> LW_SWASH_SHIFT) & 63u));
  return bilinear(a, cell.f) * LW_SWASH_STEP;
}

// The metres one pixel covers at a distance along the view.
fn pixel_foot(dist: f32) -> f32 {
  return dist * 2.0 * frame.cluster_z.w / max(frame.params.w, 1.0);
}

// How much of the ground at a point the water's thin edge covers, 0 to 1, over a footprint.
fn water_cover(p: vec2<f32>, foot: f32) -> f32 {
  if (!has_land()) {
    return 0.0;
  }
  let here = water_here(p, edge_wander(p));
  return smoothstep(-max(foot, 0.05), max(foot, 0.05), here.inside);
}

// How deep the water stands over the ground at a point (0 on land).
fn bed_depth(p: vec2<f32>) -> f32 {
  let here = water_here(p, 0.0);
  if (here.inside <= 0.0) {
    return 0.0;
  }
  return here.depth;
}

// The ground by the water's line: x how wet it is, y how much the water's thin edge covers it.
fn waterline_wet(world: vec3<f32>, foot: f32) -> vec2<f32> {
  if (!has_land() || !has(F_WATER)) {
    return vec2<f32>(0.0, 0.0);
  }
  let here = water_here(world.xy, edge_wander(world.xy));
  if (here.level <= 0.0 && here.inside < -30.0) {
    return vec2<f32>(0.0, 0.0);
  }
  let swash = swash_at(world.xy) + 0.05;
  let above = world.z - here.level;
  let wet = (1.0 - smoothstep(0.0, swash * 4.0, above)) * smoothstep(-12.0, 0.0, here.inside);
  let covered = smoothstep(-max(foot, 0.05), max(foot, 0.05), here.inside) *
                (1.0 - smoothstep(-0.02, 0.02, above));
  return vec2<f32>(clamp(wet, 0.0, 1.0), covered);
}

// --- the distant ground -----------------------------------------------------------------------

// How much of a ground picture's two coarse octaves (at a sixth and a seventeenth of its scale)
// survives at a footprint of `foot` metres, for a picture repeated `repeats` times a metre.
fn grain_keep(repeats: f32, foot: f32) -> vec2<f32> {
  let texels = foot * repeats;
  return vec2<f32>(1.0 - smoothstep(2.0, 6.0, texels / 6.0), 1.0 - smoothstep(2.0, 6.0, texels / 17.0));
}

// Whether the far field's heights may shape the distant ground.
fn far_heights_on() -> bool {
  return has(F_DISTANT) && far_rings.water_side > 1u;
}

// The far field's ground height at a point, bilinear between its vertices.
fn far_height(p: vec2<f32>) -> f32 {
  let q = (p - far_rings.origin) / far_rings.texel;
  let base = floor(q);
  let c = vec2<i32>(base);
  let f = q - base;
  let a = vec4<f32>(far_vertex(c).height, far_vertex(c + vec2<i32>(1, 0)).height,
                    far_vertex(c + vec2<i32>(0, 1)).height, far_vertex(c + vec2<i32>(1, 1)).height);
  return bilinear(a, f);
}

// The far field's normal over a span of metres either side.
fn far_normal(p: vec2<f32>, span: f32) -> vec3<f32> {
  let s = max(span, 1.0);
  let dx = far_height(p - vec2<f32>(s, 0.0)) - far_height(p + vec2<f32>(s, 0.0));
  let dy = far_height(p - vec2<f32>(0.0, s)) - far_height(p + vec2<f32>(0.0, s));
  return normalize(vec3<f32>(dx, dy, 2.0 * s));
}

// How far a point lies below the mean of its surroundings (a hollow), metres.
fn far_hollow(p: vec2<f32>, span: f32) -> f32 {
  let h = far_height(p);
  let around = (far_height(p + vec2<f32>(span, 0.0)) + far_height(p - vec2<f32>(span, 0.0)) +
                far_height(p + vec2<f32>(0.0, span)) + far_height(p - vec2<f32>(0.0, span))) * 0.25;
  return around - h;
}

// The darkening of hollows and folds, 0 (open) to 1.
fn far_cavity(p: vec2<f32>, span: f32) -> f32 {
  return smoothstep(0.0, span * 0.15, far_hollow(p, span));
}

// Large patches of lighter and darker ground, about 1.
fn far_patches(p: vec2<f32>) -> f32 {
  let a = land_noise(p, 140.0);
  let b = land_noise(p + vec2<f32>(31.7, -12.4), 420.0);
  return 0.85 + 0.3 * (0.6 * a + 0.4 * b);
}

// Steep ground shows its rock: a grey-brown tint by the slope.
fn far_slope_tint(n: vec3<f32>) -> vec3<f32> {
  let steep = smoothstep(0.55, 0.85, 1.0 - n.z);
  return mix(vec3<f32>(1.0, 1.0, 1.0), vec3<f32>(0.82, 0.78, 0.72), steep);
}

// The shade a hill casts toward a low sun, 0 (in shade) to 1.
fn far_hill_shadow(p: vec3<f32>) -> f32 {
  let sun = frame.sun_dir.xyz;
  let flat = length(sun.xy);
  if (flat < 1e-4 || sun.z <= 0.0) {
    return 1.0;
  }
  let step_way = sun.xy / flat;
  var lit = 1.0;
  for (var i = 1u; i <= 4u; i++) {
    let d = f32(i) * 96.0;
    let ray = p.z + d * sun.z / flat;
    let ground = far_height(p.xy + step_way * d);
    lit = min(lit, smoothstep(-8.0, 8.0, ray - ground));
  }
  return mix(0.55, 1.0, lit);
}

// The distant ground's looks over a colour: its shape, patches and slope tint, from 50 m out
// and whole at 220 m.
fn far_look(p: vec3<f32>, colour: vec3<f32>, n: vec3<f32>) -> vec3<f32> {
  if (!has(F_DISTANT)) {
    return colour;
  }
  let share = smoothstep(50.0, 220.0, length(p.xy - frame.camera.xy));
  if (share <= 0.0) {
    return colour;
  }
  var looked = colour * far_patches(p.xy) * far_slope_tint(n);
  if (far_heights_on()) {
    looked = looked * (1.0 - 0.35 * far_cavity(p.xy, 48.0)) * far_hill_shadow(p);
  }
  return mix(colour, looked, share);
}

// The distant ground's rough bends of a normal, from 50 m and whole at 220 m.
fn far_relief(p: vec3<f32>, n: vec3<f32>, foot: f32) -> vec3<f32> {
  if (!far_heights_on()) {
    return n;
  }
  let share = smoothstep(50.0, 220.0, length(p.xy - frame.camera.xy));
  let bent = far_normal(p.xy, max(24.0, 2.0 * foot));
  return normalize(mix(n, normalize(n + vec3<f32>(bent.xy, 0.0)), share));
}

// --- the air ----------------------------------------------------------------------------------

fn planet_radius() -> f32 {
  return air.ozone.w;
}

fn top_radius() -> f32 {
  return air.ground.w;
}

// The nearest non-negative distance along a ray to a sphere about the planet's centre, -1
// when the ray misses it.
fn ray_sphere(origin: vec3<f32>, dir: vec3<f32>, radius: f32) -> f32 {
  let b = dot(origin, dir);
  let c = dot(origin, origin) - radius * radius;
  let disc = b * b - c;
  if (disc < 0.0) {
    return -1.0;
  }
  let root = sqrt(disc);
  let near = -b - root;
  if (near >= 0.0) {
    return near;
  }
  let far = -b + root;
  if (far >= 0.0) {
    return far;
  }
  return -1.0;
}

// The air at a height (km over the ground).
fn medium(h: f32) -> Medium {
  let rayleigh_density = exp(h * air.rayleigh.w);
  let mie_density = exp(h * air.mie.z);
  let ozone_density = max(0.0, 1.0 - abs(h - 25.0) / 15.0);
  var m: Medium;
  m.rayleigh_scattering = air.rayleigh.rgb * rayleigh_density;
  m.mie_scattering = air.mie.x * mie_density;
  let mie_s = vec3<f32>(m.mie_scattering, m.mie_scattering, m.mie_scattering);
  m.scattering = m.rayleigh_scattering + mie_s;
  let mie_e = air.mie.y * mie_density;
  m.extinction = m.rayleigh_scattering + vec3<f32>(mie_e, mie_e, mie_e) + air.ozone.rgb * ozone_density;
  return m;
}

fn rayleigh_phase(mu: f32) -> f32 {
  return 3.0 / (16.0 * PI) * (1.0 + mu * mu);
}

// Cornette-Shanks.
fn mie_phase(mu: f32, g: f32) -> f32 {
  let g2 = g * g;
  return 3.0 / (8.0 * PI) * (1.0 - g2) / (2.0 + g2) * (1.0 + mu * mu) /
         pow(max(1.0 + g2 - 2.0 * g * mu, 1e-4), 1.5);
}

// The transmittance table's coordinates for a radius and a zenith cosine, and back.
fn transmittance_uv(r: f32, mu: f32) -> vec2<f32> {
  let bottom = planet_radius();
  let top = top_radius();
  let h = sqrt(max(top * top - bottom * bottom, 0.0));
  let rho = sqrt(max(r * r - bottom * bottom, 0.0));
  let disc = r * r * (mu * mu - 1.0) + top * top;
  let d = max(-r * mu + sqrt(max(disc, 0.0)), 0.0);
  let d_min = top - r;
  let d_max = rho + h;
  return vec2<f32>((d - d_min) / max(d_max - d_min, 1e-6), rho / max(h, 1e-6));
}

fn transmittance_from_uv(uv: vec2<f32>) -> vec2<f32> {
  let bottom = planet_radius();
  let top = top_radius();
  let h = sqrt(max(top * top - bottom * bottom, 0.0));
  let rho = h * uv.y;
  let r = sqrt(rho * rho + bottom * bottom);
  let d_min = top - r;
  let d_max = rho + h;
  let d = d_min + uv.x * (d_max - d_min);
  var mu = 1.0;
  if (d > 0.0) {
    mu = clamp((h * h - rho * rho - d * d) / (2.0 * r * d), -1.0, 1.0);
  }
  return vec2<f32>(r, mu);
}

// The sky-view table's coordinates for a radius, a view zenith cosine and the cosine of the
// angle to the sun about the vertical, and back (view zenith cosine, that cosine).
fn sky_view_uv(r: f32, view_zenith_cos: f32, light_view: f32) -> vec2<f32> {
  let bottom = planet_radius();
  let beta = acos(clamp(sqrt(max(r * r - bottom * bottom, 0.0)) / r, -1.0, 1.0));
  let horizon = PI - beta;
  let zenith = acos(clamp(view_zenith_cos, -1.0, 1.0));
  var v = 0.0;
  if (zenith < horizon) {
    v = 0.5 * (1.0 - sqrt(max(1.0 - zenith / horizon, 0.0)));
  } else {
    v = 0.5 + 0.5 * sqrt(max((zenith - horizon) / max(beta, 1e-6), 0.0));
  }
  let u = sqrt(max(0.5 - 0.5 * clamp(light_view, -1.0, 1.0), 0.0));
  return vec2<f32>(u, v);
}

fn sky_view_from_uv(uv: vec2<f32>, r: f32) -> vec2<f32> {
  let bottom = planet_radius();
  let beta = acos(clamp(sqrt(max(r * r - bottom * bottom, 0.0)) / r, -1.0, 1.0));
  let horizon = PI - beta;
  var zenith = 0.0;
  if (uv.y < 0.5) {
    let k = 1.0 - 2.0 * uv.y;
    zenith = horizon * (1.0 - k * k);
  } else {
    let k = 2.0 * uv.y - 1.0;
    zenith = horizon + beta * k * k;
  }
  let light_view = 1.0 - 2.0 * uv.x * uv.x;
  return vec2<f32>(cos(zenith), light_view);
}

// The eye's distance from the planet's centre, km.
fn eye_radius() -> f32 {
  let bottom = planet_radius();
  return bottom + clamp(air.eye.x, 0.002, top_radius() - bottom - 1.0);
}

// The cosine of the angle between a direction and the sky's sun about the vertical.
fn light_view_cos(dir: vec3<f32>) -> f32 {
  let a = dir.xy;
  let b = air.sun.xy;
  let la = length(a);
  let lb = length(b);
  if (la < 1e-5 || lb < 1e-5) {
    return 1.0;
  }
  return clamp(dot(a / la, b / lb), -1.0, 1.0);
}

// The sky-view table along a direction, for the sky's sun.
fn table_sky(dir: vec3<f32>) -> vec3<f32> {
  let uv = sky_view_uv(eye_radius(), dir.z, light_view_cos(dir));
  return textureSampleLevel(sky_view_table, air_sampler, uv, 0.0).rgb * air.sun.w;
}

// The fog's colour as light: the game's fog colour by the sky's radiance per unit of it, turned
// toward the ambience's fog where the eye stands in one.
fn fog_tinted(dir: vec3<f32>) -> vec3<f32> {
  let fog = frame.fog.rgb * frame.sky_light.w;
  let ambience = clamp(frame.ambience_fog.w * 200.0, 0.0, 1.0);
  let toward_sun = pow(max(dot(dir, frame.sun_dir.xyz), 0.0), 8.0);
  return mix(fog, frame.ambience_fog.rgb, ambience) * (1.0 + 0.5 * toward_sun);
}

// The dark dome's own light by night.
fn night_sky(dir: vec3<f32>) -> vec3<f32> {
  let night = 1.0 - clamp(air.eye.z, 0.0, 1.0);
  return vec3<f32>(0.0012, 0.0016, 0.0028) * night * (0.6 + 0.4 * max(dir.z, 0.0));
}

// The sky's radiance along a direction, scene units: the physical air's tables, or the
// fog-coloured sky without them.
fn sky_radiance(dir: vec3<f32>) -> vec3<f32> {
  if (!has(F_ATMOSPHERE)) {
    return sky_colour(dir) * frame.sky_light.w;
  }
  return table_sky(dir) + night_sky(dir);
}

// The sky at the horizon under a direction's heading.
fn horizon_sky(dir: vec3<f32>) -> vec3<f32> {
  let flat = dir.xy;
  if (dot(flat, flat) < 1e-8) {
    return sky_radiance(vec3<f32>(1.0, 0.0, 0.02));
  }
  return sky_radiance(normalize(vec3<f32>(normalize(flat), 0.02)));
}

// The haze's own light seen along a direction, with its glow toward the sun.
fn haze_light(dir: vec3<f32>) -> vec3<f32> {
  let glow = pow(max(dot(dir, air.sun.xyz), 0.0), 8.0) * air.haze_light.w;
  return air.haze_light.rgb * (1.0 + glow);
}

// The haze's optical depth over a distance to a point at a height over the eye, metres.
fn haze_depth(dist: f32, height: f32) -> f32 {
  let scale = max(air.haze.w, 1.0);
  let thin = exp(-max(height, 0.0) / scale);
  return air.haze.z * smoothstep(air.haze.x, max(air.haze.y, air.haze.x + 1.0), dist) * thin;
}

// A pre-exposed colour seen through the air from the eye to a point along a direction.
fn aerial(c: vec3<f32>, world: vec3<f32>, dir: vec3<f32>) -> vec3<f32> {
  let dist = length(world - frame.camera.xyz);
  let t = exp(-haze_depth(dist, world.z - frame.camera.z));
  let far = smoothstep(air.haze.x, max(air.haze.y, air.haze.x + 1.0), dist);
  let behind = mix(haze_light(dir), horizon_sky(dir), far * 0.5);
  return c * t + min(behind * pre_exposure(), vec3<f32>(HDR_MOST, HDR_MOST, HDR_MOST)) * (1.0 - t);
}
