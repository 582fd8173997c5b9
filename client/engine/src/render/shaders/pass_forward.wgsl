// The forward passes: translucent and additive surfaces, particles, cobweb silk, flames, falls
// and bolts, each sorted far to near or into the weighted transparency targets, the faded
// objects, the ice, pools, liquid balls, heat haze, fountain jets and puffs. This text lights
// each of them by the sun and the sky alone, as cards of the particle records or surfaces of
// the scene; the passes' own texts lay over the same stages.

// One card of the frame's particle records: its rows (w the centre) and its tint.
struct Particle {
  m0: vec4<f32>,
  m1: vec4<f32>,
  m2: vec4<f32>,
  tint: vec4<f32>,
}

@group(1) @binding(5) var<storage, read> particles: array<Particle>;

struct SortedOut {
  @location(0) colour: vec4<f32>,
  @location(1) reactive: f32,
}

struct OitOut {
  @location(0) sum: vec4<f32>,
  @location(1) reveal: f32,
  @location(2) add: vec4<f32>,
}

struct CardOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) world: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) tint: vec4<f32>,
}

// A translucent point's light from the sun and the sky, pre-exposed, without fog or air.
fn forward_light(albedo: vec3<f32>, world: vec3<f32>, n: vec3<f32>, roughness: f32,
                 metal: f32, emissive: f32, bits: u32) -> vec3<f32> {
  let v = normalize(frame.camera.xyz - world);
  return min(shade(albedo, n, v, roughness, metal, emissive, bits, 1.0),
             vec3<f32>(HDR_MOST, HDR_MOST, HDR_MOST));
}

fn sorted_out(colour: vec4<f32>, additive: bool) -> SortedOut {
  var out: SortedOut;
  out.colour = colour;
  out.reactive = colour.a;
  if (additive) {
    out.reactive = smoothstep(0.02, 0.3, luma(colour.rgb) * colour.a);
  }
  return out;
}

fn oit_out(colour: vec4<f32>, additive: bool, world: vec3<f32>) -> OitOut {
  var out: OitOut;
  out.sum = vec4<f32>(0.0, 0.0, 0.0, 0.0);
  out.reveal = 0.0;
  out.add = vec4<f32>(0.0, 0.0, 0.0, 0.0);
  if (additive) {
    out.add = vec4<f32>(colour.rgb * colour.a, 0.0);
    return out;
  }
  let d = length((frame.view * vec4<f32>(world, 1.0)).xyz);
  let w = colour.a * clamp(10.0 / (1e-5 + pow(d / 5.0, 2.0) + pow(d / 200.0, 6.0)), 0.01, 3000.0);
  out.sum = vec4<f32>(colour.rgb * colour.a, colour.a) * w;
  out.reveal = colour.a;
  return out;
}

fn surface_colour(v: VsOut) -> vec4<f32> {
  let m = materials[v.material];
  let lit = forward_light(m.base_color.rgb, v.world, normalize(v.normal), m.roughness, m.metal,
                          m.emissive.w, surface_bits(m, v.cell));
  return vec4<f32>(lit, m.base_color.a);
}

@fragment
fn fs_translucent(v: VsOut) -> SortedOut {
  return sorted_out(surface_colour(v), (materials[v.material].flags & M_ADDITIVE) != 0u);
}

@fragment
fn fs_translucent_oit(v: VsOut) -> OitOut {
  return oit_out(surface_colour(v), (materials[v.material].flags & M_ADDITIVE) != 0u, v.world);
}

@fragment
fn fs_translucent_object(v: VsOut) -> @location(0) u32 {
  return v.object;
}

@fragment
fn fs_faded(v: VsOut) -> SortedOut {
  return sorted_out(surface_colour(v), false);
}

@fragment
fn fs_faded_depth(v: VsOut) {
}

@fragment
fn fs_ice(v: VsOut) -> SortedOut {
  return sorted_out(surface_colour(v), false);
}

@fragment
fn fs_pool(v: VsOut) -> SortedOut {
  return sorted_out(surface_colour(v), false);
}

// Six vertices a card: two triangles over the particle's rows.
fn card(i: u32, item: u32) -> CardOut {
  let corner = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0), vec2<f32>(1.0, 1.0),
                                   vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, 1.0), vec2<f32>(-1.0, 1.0));
  let c = corner[i % 6u];
  let p = particles[item];
  let world = xform(p.m0, p.m1, p.m2, vec3<f32>(c.x, 0.0, c.y));
  var out: CardOut;
  out.clip = frame.view_proj * vec4<f32>(world, 1.0);
  out.world = world;
  out.uv = c * 0.5 + vec2<f32>(0.5, 0.5);
  out.tint = p.tint;
  return out;
}

fn card_colour(v: CardOut) -> vec4<f32> {
  let r = length(v.uv * 2.0 - vec2<f32>(1.0, 1.0));
  let a = v.tint.a * (1.0 - smoothstep(0.6, 1.0, r));
  return vec4<f32>(v.tint.rgb * pre_exposure(), a);
}

@vertex
fn vs_particle(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_particle(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), false);
}

@fragment
fn fs_particle_oit(v: CardOut) -> OitOut {
  return oit_out(card_colour(v), false, v.world);
}

@vertex
fn vs_web(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_web(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), false);
}

@fragment
fn fs_web_oit(v: CardOut) -> OitOut {
  return oit_out(card_colour(v), false, v.world);
}

@vertex
fn vs_flame(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_flame(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), true);
}

@fragment
fn fs_flame_oit(v: CardOut) -> OitOut {
  return oit_out(card_colour(v), true, v.world);
}

@vertex
fn vs_fall(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_fall(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), false);
}

@fragment
fn fs_fall_oit(v: CardOut) -> OitOut {
  return oit_out(card_colour(v), false, v.world);
}

@vertex
fn vs_bolt(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_bolt(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), true);
}

@fragment
fn fs_bolt_oit(v: CardOut) -> OitOut {
  return oit_out(card_colour(v), true, v.world);
}

@vertex
fn vs_blob(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_blob(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), false);
}

@vertex
fn vs_haze(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_haze(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), true);
}

@vertex
fn vs_jet(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_jet(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), false);
}

@vertex
fn vs_puff(@builtin(vertex_index) i: u32, @builtin(instance_index) item: u32) -> CardOut {
  return card(i, item);
}

@fragment
fn fs_puff(v: CardOut) -> SortedOut {
  return sorted_out(card_colour(v), false);
}
