// The ground cover's drawing: its models, blades of grass, flowers and stones, each drawn from
// the cover's own lists (group 3) into the G-buffer. This text places every kind at the ground
// under its record with the ground's base colour.

struct CoverItem {
  place: vec4<f32>,  // xyz the foot, w the size
  look: vec4<f32>,   // rgb the colour, w the turn
}

@group(3) @binding(0) var<storage, read> cover_items: array<CoverItem>;

fn cover_vertex(v: VsIn, item: u32) -> VsOut {
  let it = cover_items[item];
  let world = it.place.xyz + v.position * it.place.w;
  var out: VsOut;
  out.clip = frame.view_proj * vec4<f32>(world, 1.0);
  out.world = world;
  out.normal = vec3<f32>(0.0, 0.0, 1.0);
  out.uv = v.uv;
  out.cur = out.clip;
  out.prev = frame.prev_view_proj * vec4<f32>(world, 1.0);
  out.material = frame.lists.z;
  out.extra = v.extra;
  out.cell = 0u;
  out.object = 0u;
  return out;
}

@vertex
fn vs_cover(v: VsIn, @builtin(instance_index) item: u32) -> VsOut {
  return cover_vertex(v, item);
}

@vertex
fn vs_blade(v: VsIn, @builtin(instance_index) item: u32) -> VsOut {
  return cover_vertex(v, item);
}

@vertex
fn vs_flower(v: VsIn, @builtin(instance_index) item: u32) -> VsOut {
  return cover_vertex(v, item);
}

@vertex
fn vs_stone(v: VsIn, @builtin(instance_index) item: u32) -> VsOut {
  return cover_vertex(v, item);
}

@fragment
fn fs_cover(v: VsOut) -> GOut {
  return flat_surface(v, 0u);
}

@fragment
fn fs_blade(v: VsOut) -> GOut {
  return flat_surface(v, 0u);
}

@fragment
fn fs_flower(v: VsOut) -> GOut {
  return flat_surface(v, 0u);
}

@fragment
fn fs_stone(v: VsOut) -> GOut {
  return flat_surface(v, 0u);
}
