#pragma once

// What the drawing tests share: flat-coloured triangles with a depth each, drawn with
// reversed depth (cleared to 0, compared greater) and blended over what lies behind.

#include "glsl.hpp"
#include "gpu_test.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace ostrel::gpu::testing {

struct Vertex {
  float x = 0.0f;  // clip space, y up
  float y = 0.0f;
  float z = 0.0f;
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// A triangle in pixel coordinates (y down) with one depth and one colour.
struct Triangle {
  std::array<float, 6> corners{};  // x0, y0, x1, y1, x2, y2 in pixels
  float depth = 0.0f;
  std::array<float, 4> colour{};
};

// The vertices of triangles for a target of that size.
std::vector<Vertex> vertices_of(const std::vector<Triangle>& triangles, std::uint32_t width,
                                std::uint32_t height);

// The pipeline that draws them into `format` over Depth32Float, blending with source alpha.
RenderPipeline triangle_pipeline(const Device& device, TextureFormat format);

// A render target and its depth, both readable.
struct Target {
  Texture colour;
  Texture depth;
  TextureView colour_view;
  TextureView depth_view;
};
Target make_target(const Device& device, TextureFormat format, std::uint32_t width,
                   std::uint32_t height);

// The render pass over the target, cleared to transparent black and depth 0.
RenderPassDescriptor clearing_pass(const Target& target);

// Half-float bits to a float, and the spacing of halves at a value.
float half_to_float(std::uint16_t bits);
float half_ulp(float value);
// The nearest half of a float, as a float (round to nearest, ties to even).
float round_to_half(float value);

}  // namespace ostrel::gpu::testing
