// Ray queries: two triangle geometries in shared vertex and index buffers, a top level of two
// instances, and a terminate-on-first-hit query per invocation.

#include "glsl.hpp"
#include "gpu_test.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace ostrel::gpu {
namespace {

constexpr std::uint32_t kGrid = 32;

constexpr const char* kKernel = R"(#version 460
#extension GL_EXT_ray_query : require
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(set = 0, binding = 1) buffer Out { uint values[]; };
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= 1024u) return;
  float x = (float(i % 32u) + 0.5) / 32.0 * 4.0 - 2.0;
  float y = (float(i / 32u) + 0.5) / 32.0 * 4.0 - 2.0;
  rayQueryEXT query;
  rayQueryInitializeEXT(query, scene, gl_RayFlagsTerminateOnFirstHitEXT | gl_RayFlagsOpaqueEXT, 0xFF,
                        vec3(x, y, -10.0), 0.0, vec3(0.0, 0.0, 1.0), 100.0);
  while (rayQueryProceedEXT(query)) {}
  uint value = 0u;
  if (rayQueryGetIntersectionTypeEXT(query, true) == gl_RayQueryCommittedIntersectionTriangleEXT) {
    value = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(query, true)) + 1u;
  }
  values[i] = value;
}
)";

// Where an instance's right triangle has its right angle (after the instance's move), and
// its custom data. Both legs are 1.5 long and run along +x and +y.
struct Placed {
  float x0;
  float y0;
  std::uint32_t custom;
};

using RayQueries = testing::GpuTest;

TEST_F(RayQueries, FirstHitsNameTheInstanceHit) {
  const std::size_t messages = testing::validation_messages();
  // Geometry A at the start of the shared buffers, geometry B after it.
  const std::vector<float> vertices{-1.5f, -1.5f, 0.0f, 0.0f, -1.5f, 0.0f, -1.5f, 0.0f, 0.0f,
                                    0.0f,  0.0f,  0.0f, 1.5f, 0.0f,  0.0f, 0.0f,  1.5f, 0.0f};
  const std::vector<std::uint32_t> indices{0, 1, 2, 0, 1, 2};
  const Buffer vertex_buffer = testing::upload_values<float>(
      device(), BufferUsage::Vertex | BufferUsage::Storage, vertices, "shared vertices");
  const Buffer index_buffer = testing::upload_values<std::uint32_t>(
      device(), BufferUsage::Index | BufferUsage::Storage, indices, "shared indices");
  const BlasGeometrySize size{VertexFormat::Float32x3, 3, IndexFormat::Uint32, 3};
  auto a =
      device().create_blas({"geometry a", AccelerationStructureFlags::PreferFastTrace, {size}});
  auto b =
      device().create_blas({"geometry b", AccelerationStructureFlags::PreferFastTrace, {size}});
  auto top = device().create_tlas({"scene", AccelerationStructureFlags::PreferFastTrace, 2});
  ASSERT_TRUE(a.has_value() && b.has_value() && top.has_value());

  const float move_x = 0.25f;
  const float move_y = 0.125f;
  const std::vector<Placed> placed{{-1.5f, -1.5f, 0xABCDE}, {move_x, move_y, 0x123456}};
  const BlasBuildEntry bottoms[] = {{*a,
                                     {{vertex_buffer, 0, 12, VertexFormat::Float32x3, 3,
                                       index_buffer, 0, IndexFormat::Uint32, 3, true}}},
                                    {*b,
                                     {{vertex_buffer, 36, 12, VertexFormat::Float32x3, 3,
                                       index_buffer, 12, IndexFormat::Uint32, 3, true}}}};
  TlasInstance first{*a, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, placed[0].custom, 0xFF, 0};
  TlasInstance second{
      *b, {1, 0, 0, move_x, 0, 1, 0, move_y, 0, 0, 1, 1.0f}, placed[1].custom, 0xFF, 0};
  const TlasBuildEntry tops[] = {{*top, {first, second}}};

  auto out = device().create_buffer(
      {"hits", 1024 * 4, BufferUsage::Storage | BufferUsage::CopySrc, false});
  BindGroupLayoutDescriptor layout_descriptor{"ray scene", {}};
  layout_descriptor.entries.push_back(
      {0, ShaderStage::Compute, AccelerationStructureBindingLayout{}, {}});
  layout_descriptor.entries.push_back(
      {1, ShaderStage::Compute, BufferBindingLayout{BufferBindingType::Storage}, {}});
  auto layout = device().create_bind_group_layout(layout_descriptor);
  ASSERT_TRUE(out.has_value() && layout.has_value());
  const BindGroupEntry entries[] = {{0, *top}, {1, BufferBinding{*out}}};
  auto group = device().create_bind_group({"ray scene", *layout, entries});
  auto module = device().create_shader_module(
      {"rays", testing::compile_glsl(kKernel, testing::Stage::Compute, "rays.comp")});
  auto pipeline_layout = device().create_pipeline_layout({"rays", {*layout}});
  ASSERT_TRUE(group.has_value() && module.has_value() && pipeline_layout.has_value());
  ComputePipelineDescriptor descriptor;
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  auto pipeline = device().create_compute_pipeline(descriptor);
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().message();

  CommandEncoder encoder = device().create_command_encoder("rays");
  encoder.build_acceleration_structures(bottoms, tops);
  {
    ComputePassEncoder pass = encoder.begin_compute_pass({"rays"});
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, *group);
    pass.dispatch_workgroups(1024 / 64);
  }
  testing::submit_and_wait(device(), encoder);
  const auto values = testing::read_values<std::uint32_t>(device(), *out, 1024);

  // What each ray should hit: the triangle whose inside holds the ray's x and y.
  std::uint32_t hits = 0;
  std::uint32_t expected_hits = 0;
  for (std::uint32_t i = 0; i < 1024; ++i) {
    const float x = (static_cast<float>(i % kGrid) + 0.5f) / 32.0f * 4.0f - 2.0f;
    const float y = (static_cast<float>(i / kGrid) + 0.5f) / 32.0f * 4.0f - 2.0f;
    std::uint32_t expected = 0;
    bool near_edge = false;
    for (std::size_t t = 0; t < placed.size(); ++t) {
      const float u = x - placed[t].x0;
      const float v = y - placed[t].y0;
      if (std::fabs(u) < 1e-3f || std::fabs(v) < 1e-3f || std::fabs(u + v - 1.5f) < 1e-3f) {
        near_edge = true;
      }
      if (u > 0.0f && v > 0.0f && u + v < 1.5f) {
        expected = placed[t].custom + 1;
      }
    }
    hits += values[i] != 0 ? 1 : 0;
    if (near_edge) {
      continue;
    }
    expected_hits += expected != 0 ? 1 : 0;
    EXPECT_EQ(values[i], expected) << "ray " << i << " at (" << x << ", " << y << ")";
  }
  // Each triangle covers an eighth of the 4 x 4 square the rays cover, less its edges.
  EXPECT_GT(expected_hits, 100u);
  EXPECT_GE(hits, expected_hits);
  EXPECT_EQ(testing::validation_messages(), messages);
}

TEST_F(RayQueries, CustomDataOverTwentyFourBitsIsRefused) {
  const std::vector<float> vertices{0, 0, 0, 1, 0, 0, 0, 1, 0};
  const Buffer vertex_buffer =
      testing::upload_values<float>(device(), BufferUsage::Storage, vertices, "vertices");
  auto bottom = device().create_blas({"one",
                                      AccelerationStructureFlags::PreferFastTrace,
                                      {{VertexFormat::Float32x3, 3, std::nullopt, 0}}});
  auto top = device().create_tlas({"top", AccelerationStructureFlags::PreferFastTrace, 1});
  ASSERT_TRUE(bottom.has_value() && top.has_value());
  const BlasBuildEntry bottoms[] = {
      {*bottom,
       {{vertex_buffer, 0, 12, VertexFormat::Float32x3, 3, {}, 0, IndexFormat::Uint32, 0, true}}}};
  TlasInstance instance;
  instance.blas = *bottom;
  instance.custom_data = 1u << 24;
  const TlasBuildEntry tops[] = {{*top, {instance}}};
  device().push_error_scope(ErrorFilter::Validation);
  CommandEncoder encoder = device().create_command_encoder("too wide");
  encoder.build_acceleration_structures(bottoms, tops);
  const auto finished = encoder.finish();
  const auto scope = device().pop_error_scope();
  EXPECT_FALSE(finished.has_value());
  ASSERT_TRUE(scope.has_value() && scope->has_value());
  EXPECT_NE((*scope)->detail.find("24 bits"), std::string::npos) << (*scope)->detail;
}

}  // namespace
}  // namespace ostrel::gpu
