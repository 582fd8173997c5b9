// One triangle over the whole target: vertex i at uv (float((i << 1) & 2), float(i & 2)),
// placed at uv × (2, −2) + (−1, 1) with depth 0.

struct FsIn {
  @builtin(position) position: vec4<f32>,
}

@vertex
fn vs_fullscreen(@builtin(vertex_index) i: u32) -> FsIn {
  let uv = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u));
  var out: FsIn;
  out.position = vec4<f32>(uv * vec2<f32>(2.0, -2.0) + vec2<f32>(-1.0, 1.0), 0.0, 1.0);
  return out;
}
