#include "draw.hpp"

#include <cmath>
#include <cstring>

namespace ostrel::gpu::testing {

std::vector<Vertex> vertices_of(const std::vector<Triangle>& triangles, std::uint32_t width,
                                std::uint32_t height) {
  std::vector<Vertex> vertices;
  for (const Triangle& triangle : triangles) {
    for (int corner = 0; corner < 3; ++corner) {
      const float px = triangle.corners[2 * corner];
      const float py = triangle.corners[2 * corner + 1];
      vertices.push_back({px / (0.5f * static_cast<float>(width)) - 1.0f,
                          1.0f - py / (0.5f * static_cast<float>(height)), triangle.depth,
                          triangle.colour[0], triangle.colour[1], triangle.colour[2],
                          triangle.colour[3]});
    }
  }
  return vertices;
}

namespace {
constexpr const char* kVertexShader = R"(#version 460
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 0) flat out vec4 v_colour;
void main() {
  gl_Position = vec4(position, 1.0);
  v_colour = colour;
}
)";
constexpr const char* kFragmentShader = R"(#version 460
layout(location = 0) flat in vec4 v_colour;
layout(location = 0) out vec4 out_colour;
void main() { out_colour = v_colour; }
)";
}  // namespace

RenderPipeline triangle_pipeline(const Device& device, TextureFormat format) {
  const auto vertex_words = compile_glsl(kVertexShader, Stage::Vertex, "triangles.vert");
  const auto fragment_words = compile_glsl(kFragmentShader, Stage::Fragment, "triangles.frag");
  auto vertex = device.create_shader_module({"triangles vertex", vertex_words});
  auto fragment = device.create_shader_module({"triangles fragment", fragment_words});
  auto layout = device.create_pipeline_layout({"triangles", {}});
  if (!vertex || !fragment || !layout) {
    ADD_FAILURE() << "the triangle shaders or layout were refused";
    return {};
  }
  RenderPipelineDescriptor descriptor;
  descriptor.label = "triangles";
  descriptor.layout = *layout;
  descriptor.vertex.module = *vertex;
  descriptor.vertex.buffers.push_back(
      {sizeof(Vertex),
       VertexStepMode::Vertex,
       {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}});
  descriptor.depth_stencil =
      DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::Greater};
  FragmentState fragment_state;
  fragment_state.module = *fragment;
  BlendState blend;
  blend.color = {BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
  blend.alpha = {BlendOperation::Add, BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
  fragment_state.targets.push_back(ColorTargetState{format, blend, ColorWrite::All});
  descriptor.fragment = fragment_state;
  auto pipeline = device.create_render_pipeline(descriptor);
  if (!pipeline) {
    ADD_FAILURE() << pipeline.error().message();
    return {};
  }
  return *pipeline;
}

Target make_target(const Device& device, TextureFormat format, std::uint32_t width,
                   std::uint32_t height) {
  Target target;
  const TextureUsage usage =
      TextureUsage::RenderAttachment | TextureUsage::CopySrc | TextureUsage::TextureBinding;
  auto colour = device.create_texture(
      {"colour target", {width, height, 1}, 1, 1, TextureDimension::D2, format, usage});
  auto depth = device.create_texture({"depth target",
                                      {width, height, 1},
                                      1,
                                      1,
                                      TextureDimension::D2,
                                      TextureFormat::Depth32Float,
                                      usage});
  if (!colour || !depth) {
    ADD_FAILURE() << "the render targets were refused";
    return target;
  }
  target.colour = *colour;
  target.depth = *depth;
  target.colour_view = *colour->create_view();
  target.depth_view = *depth->create_view();
  return target;
}

RenderPassDescriptor clearing_pass(const Target& target) {
  RenderPassDescriptor pass;
  pass.label = "triangles";
  pass.color_attachments.push_back(
      RenderPassColorAttachment{target.colour_view, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 0}});
  pass.depth_stencil_attachment = RenderPassDepthStencilAttachment{target.depth_view, LoadOp::Clear,
                                                                   StoreOp::Store, 0.0f, false};
  return pass;
}

float half_to_float(std::uint16_t bits) {
  const int sign = (bits >> 15) != 0 ? -1 : 1;
  const int exponent = (bits >> 10) & 0x1F;
  const int mantissa = bits & 0x3FF;
  if (exponent == 0) {
    return static_cast<float>(sign) * std::ldexp(static_cast<float>(mantissa), -24);
  }
  if (exponent == 31) {
    return mantissa == 0 ? static_cast<float>(sign) * INFINITY : NAN;
  }
  return static_cast<float>(sign) * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

float half_ulp(float value) {
  const float magnitude = std::fabs(value);
  if (magnitude < std::ldexp(1.0f, -14)) {
    return std::ldexp(1.0f, -24);
  }
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
  return std::ldexp(1.0f, exponent - 11);
}

float round_to_half(float value) {
  const float ulp = half_ulp(value);
  return std::nearbyint(value / ulp) * ulp;
}

}  // namespace ostrel::gpu::testing
