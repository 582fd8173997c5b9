// The ambient occlusion as the lighting reads it (group 3): the denoised half-size target.

@group(3) @binding(6) var ao_target: texture_2d<f32>;

// How much of the surrounding light reaches the pixel, 0 to 1.
fn ambient_occlusion(px: vec2<i32>) -> f32 {
  let size = vec2<i32>(textureDimensions(ao_target, 0));
  let at = clamp(px / 2, vec2<i32>(0, 0), size - vec2<i32>(1, 1));
  return textureLoad(ao_target, at, 0).r;
}
