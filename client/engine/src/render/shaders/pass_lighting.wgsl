// The deferred lighting: every pixel where a surface was drawn lit from the G-buffer (group 1,
// "lighting") into the HDR target, pre-exposed, and the sky painted where none was; beside it
// the water's surfaces over the lit world. This text lights by the sun, the sky, the occlusion
// and the bounce light; the heavens, the rain on lit surfaces, the sun's shadow and the lamps
// lay over the same stage.

@group(1) @binding(0) var g_albedo: texture_2d<f32>;
@group(1) @binding(1) var g_normal: texture_2d<f32>;
@group(1) @binding(2) var g_material: texture_2d<f32>;
@group(1) @binding(3) var g_depth: texture_depth_2d;
@group(1) @binding(4) var cloud_picture: texture_2d<f32>;
@group(1) @binding(5) var cloud_shadows: texture_2d<f32>;
@group(1) @binding(6) var g_ids: texture_2d<u32>;

struct LitOut {
  @location(0) colour: vec4<f32>,
  @location(1) reactive: f32,
}

// The world point under a pixel at a depth.
fn unproject(px: vec2<f32>, depth: f32) -> vec3<f32> {
  let size = max(frame.params.zw, vec2<f32>(1.0, 1.0));
  let ndc = vec2<f32>(px.x / size.x * 2.0 - 1.0, 1.0 - px.y / size.y * 2.0);
  let p = frame.inv_view_proj * vec4<f32>(ndc, depth, 1.0);
  return p.xyz / p.w;
}

@fragment
fn fs_lighting(v: FsIn) -> LitOut {
  let px = vec2<i32>(v.position.xy);
  let depth = textureLoad(g_depth, px, 0);
  let size = max(frame.params.zw, vec2<f32>(1.0, 1.0));
  let ndc = vec2<f32>(v.position.x / size.x * 2.0 - 1.0, 1.0 - v.position.y / size.y * 2.0);
  let dir = view_line(ndc);
  var out: LitOut;
  out.reactive = 0.0;
  if (depth <= 0.0) {
    let sky = sky_radiance(dir) * pre_exposure();
    out.colour = vec4<f32>(min(sky, vec3<f32>(HDR_MOST, HDR_MOST, HDR_MOST)), 1.0);
    return out;
  }
  let albedo = textureLoad(g_albedo, px, 0);
  let n = oct_decode(textureLoad(g_normal, px, 0).xy);
  let m = textureLoad(g_material, px, 0);
  let bits = u32(m.a * 255.0 + 0.5);
  let world = unproject(v.position.xy, depth);
  var ao = 1.0;
  if (has(F_AO)) {
    ao = ambient_occlusion(px);
  }
  var bounce = vec4<f32>(0.0, 0.0, 0.0, 0.0);
  if (has(F_GI)) {
    bounce = probe_light(world, n);
  }
  var c = shade_lit(albedo.rgb, n, -dir, m.r, m.g, m.b, bits, 1.0, ao, vec3<f32>(0.0, 0.0, 0.0), bounce);
  c = c * umbra(world);
  if ((bits & G_INDOOR) == 0u) {
    if (has(F_ATMOSPHERE)) {
      c = aerial(c, world, dir);
    } else {
      c = mix(c, sky_colour(dir) * pre_exposure(), fog_amount(length(world.xy - frame.camera.xy)));
    }
  }
  out.colour = vec4<f32>(min(c, vec3<f32>(HDR_MOST, HDR_MOST, HDR_MOST)), 1.0);
  return out;
}
