// Whole pictures onto a target: the interface alone over black, a finished frame copied, and
// the erase under a later round's grounds.

@group(0) @binding(0) var source: texture_2d<f32>;

struct WholeIn {
  @builtin(position) position: vec4<f32>,
}

@vertex
fn vs_whole(@builtin(vertex_index) i: u32) -> WholeIn {
  let x = f32((i << 1u) & 2u);
  let y = f32(i & 2u);
  var out: WholeIn;
  out.position = vec4<f32>(2.0 * x - 1.0, 1.0 - 2.0 * y, 0.0, 1.0);
  return out;
}

// The picture is premultiplied over transparent black, so its numbers are the interface over
// black; an sRGB target stores them as they are.
@fragment
fn fs_ui_alone(in: WholeIn) -> @location(0) vec4<f32> {
  let c = textureLoad(source, vec2<i32>(in.position.xy), 0);
  return vec4<f32>(srgb_decode(c.rgb), 1.0);
}

@fragment
fn fs_copy(in: WholeIn) -> @location(0) vec4<f32> {
  let c = textureLoad(source, vec2<i32>(in.position.xy), 0);
  return vec4<f32>(c.rgb, 1.0);
}

@fragment
fn fs_erase(in: WholeIn) -> @location(0) vec4<f32> {
  return vec4<f32>(0.0, 0.0, 0.0, 0.0);
}
