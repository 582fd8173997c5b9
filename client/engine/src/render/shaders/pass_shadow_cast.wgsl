// The sun's shadow casters: every instance of a cascade's list drawn into its quarter of the
// shadow atlas (forward depth), and the shelter map's depth from above.

struct CastOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) @interpolate(flat) material: u32,
}

@vertex
fn vs_shadow(v: VsIn, @builtin(instance_index) slot: u32) -> CastOut {
  let entry = visible[slot];
  let inst = instances[entry.x];
  let world = xform(inst.m0, inst.m1, inst.m2, v.position);
  let cascade = min(entry.y >> 24u, 3u);
  let atlas = frame.cascades[cascade] * vec4<f32>(world, 1.0);
  var out: CastOut;
  // The atlas matrix gives x and y in 0..1; the clip space of the pass is -1..1, y down.
  out.clip = vec4<f32>(atlas.x * 2.0 - 1.0, 1.0 - atlas.y * 2.0, atlas.z, atlas.w);
  out.uv = v.uv;
  out.material = entry.y & 0xFFFFu;
  return out;
}

@fragment
fn fs_shadow(v: CastOut) {
  let m = materials[v.material];
  if ((m.flags & M_CUTOUT) != 0u && m.alpha_cutoff > 1.0) {
    discard;
  }
}

@vertex
fn vs_shelter(v: VsIn, @builtin(instance_index) slot: u32) -> @builtin(position) vec4<f32> {
  let inst = instances[visible[slot].x];
  let world = xform(inst.m0, inst.m1, inst.m2, v.position);
  let reach = max(frame.shelter.z, 1.0);
  let span = max(frame.rain.x, 1.0);
  let xy = (world.xy - frame.shelter.xy) / reach;
  return vec4<f32>(xy.x, -xy.y, clamp((frame.shelter.w - world.z) / span, 0.0, 1.0), 1.0);
}
