// The G-buffer's surfaces: instances of the scene store drawn from the visible list into the
// six targets (the base colour with the key light's share, the normal, the surface values with
// the G bits, the motion, the material and the object), the ground's depth, and the sky's
// motion. This text draws every surface flat in its material's base colour; the relief, the
// ground's layers, faces and the impostors lay over the same stages.

struct VsIn {
  @location(0) position: vec3<f32>,
  @location(1) normal: vec2<f32>,
  @location(2) uv: vec2<f32>,
  @location(3) extra: u32,
  @location(4) extra2: u32,
}

struct VsOut {
  @invariant @builtin(position) clip: vec4<f32>,
  @location(0) world: vec3<f32>,
  @location(1) normal: vec3<f32>,
  @location(2) uv: vec2<f32>,
  @location(3) cur: vec4<f32>,
  @location(4) prev: vec4<f32>,
  @location(5) @interpolate(flat) material: u32,
  @location(6) @interpolate(flat) extra: u32,
  @location(7) @interpolate(flat) cell: u32,
  @location(8) @interpolate(flat) object: u32,
}

struct GOut {
  @location(0) albedo: vec4<f32>,
  @location(1) normal: vec2<f32>,
  @location(2) surface: vec4<f32>,
  @location(3) motion: vec2<f32>,
  @location(4) id: u32,
  @location(5) object: u32,
}

@vertex
fn vs_main(v: VsIn, @builtin(instance_index) slot: u32) -> VsOut {
  let entry = visible[slot];
  let inst = instances[entry.x];
  let world = xform(inst.m0, inst.m1, inst.m2, v.position);
  let before = xform(inst.p0, inst.p1, inst.p2, v.position);
  var out: VsOut;
  out.clip = frame.view_proj * vec4<f32>(world, 1.0);
  out.world = world;
  out.normal = normalize(xform_dir(inst.m0, inst.m1, inst.m2, oct_decode(v.normal)));
  out.uv = v.uv;
  out.cur = out.clip;
  out.prev = frame.prev_view_proj * vec4<f32>(before, 1.0);
  out.material = entry.y & 0xFFFFu;
  out.extra = v.extra;
  out.cell = inst.cell;
  out.object = inst.object + 1u;
  return out;
}

fn surface_bits(m: Material, cell: u32) -> u32 {
  var bits = 0u;
  if ((m.flags & M_WATER) != 0u) {
    bits = bits | G_WATER;
  }
  if ((m.flags & M_FOLIAGE) != 0u) {
    bits = bits | G_FOLIAGE;
  }
  if ((m.flags & M_TERRAIN) != 0u) {
    bits = bits | G_TERRAIN;
  }
  if ((cell & 0xFFFFFFu) != 0u) {
    bits = bits | G_INDOOR;
  }
  return bits;
}

fn flat_surface(v: VsOut, object: u32) -> GOut {
  let m = materials[v.material];
  var out: GOut;
  out.albedo = vec4<f32>(m.base_color.rgb, 1.0);
  out.normal = oct_encode(normalize(v.normal));
  out.surface = vec4<f32>(m.roughness, m.metal, m.emissive.w, f32(surface_bits(m, v.cell)) / 255.0);
  out.motion = motion_of(v.cur, v.prev);
  out.id = v.material;
  out.object = object;
  return out;
}

@fragment
fn fs_object(v: VsOut) -> GOut {
  return flat_surface(v, v.object);
}

@fragment
fn fs_terrain(v: VsOut) -> GOut {
  return flat_surface(v, 0u);
}

// The ground's depth alone.
@vertex
fn vs_depth(v: VsIn, @builtin(instance_index) slot: u32) -> @invariant @builtin(position) vec4<f32> {
  let inst = instances[visible[slot].x];
  return frame.view_proj * vec4<f32>(xform(inst.m0, inst.m1, inst.m2, v.position), 1.0);
}

@fragment
fn fs_depth() {
}

// The sky's motion: the camera's turn at every pixel where no surface was drawn.
struct SkyMotionOut {
  @builtin(position) position: vec4<f32>,
  @location(0) ndc: vec2<f32>,
}

@vertex
fn vs_sky_motion(@builtin(vertex_index) i: u32) -> SkyMotionOut {
  let uv = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  let ndc = uv * vec2<f32>(2.0, -2.0) + vec2<f32>(-1.0, 1.0);
  var out: SkyMotionOut;
  out.position = vec4<f32>(ndc, 0.0, 1.0);
  out.ndc = ndc;
  return out;
}

@fragment
fn fs_sky_motion(v: SkyMotionOut) -> @location(3) vec2<f32> {
  let d = vec4<f32>(view_line(v.ndc), 0.0);
  return motion_of(frame.view_proj * d, frame.prev_view_proj * d);
}
