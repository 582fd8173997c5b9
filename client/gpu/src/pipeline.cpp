#include <ostrel/gpu/device.hpp>

#include "state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ostrel::gpu {

using detail::Access;

namespace detail {
ShaderModuleState::~ShaderModuleState() {
  for (const Part& part : parts) {
    vkDestroyShaderModule(core->device, part.module, nullptr);
  }
}

const ShaderModuleState::Part* ShaderModuleState::part(std::string_view entry_point,
                                                       SpirvStage stage) const {
  for (const Part& candidate : parts) {
    if (candidate.reflection.entry(entry_point, stage) != nullptr) {
      return &candidate;
    }
  }
  return nullptr;
}
RenderPipelineState::~RenderPipelineState() {
  vkDestroyPipeline(core->device, pipeline, nullptr);
}
ComputePipelineState::~ComputePipelineState() {
  vkDestroyPipeline(core->device, pipeline, nullptr);
}
PipelineCacheState::~PipelineCacheState() {
  vkDestroyPipelineCache(core->device, cache, nullptr);
}
}  // namespace detail

namespace {

// One Vulkan module of the words, added to the state's parts.
std::expected<void, GpuError> add_part(detail::Core& core, detail::ShaderModuleState& state,
                                       std::span<const std::uint32_t> words,
                                       detail::SpirvReflection reflection,
                                       const std::string& name) {
  detail::ShaderModuleState::Part part;
  part.reflection = std::move(reflection);
  VkShaderModuleCreateInfo create{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  create.codeSize = words.size() * sizeof(std::uint32_t);
  create.pCode = words.data();
  OSTREL_TRY_VOID(core.check("vkCreateShaderModule",
                             vkCreateShaderModule(core.device, &create, nullptr, &part.module)));
  core.name(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(part.module), name);
  state.parts.push_back(std::move(part));
  return {};
}

}  // namespace

std::expected<ShaderModule, GpuError> Device::create_shader_module(
    const ShaderModuleSpirv& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  auto reflection = detail::reflect_spirv(descriptor.words);
  if (!reflection) {
    return core.invalid(
        fmt::format("shader module \"{}\": {}", descriptor.label, reflection.error()));
  }
  auto state = std::make_shared<detail::ShaderModuleState>();
  state->core = state_->core;
  state->label = descriptor.label;
  OSTREL_TRY_VOID(
      add_part(core, *state, descriptor.words, std::move(*reflection), descriptor.label));
  return Access::make<ShaderModule>(std::move(state));
}

std::expected<ShaderModule, GpuError> Device::create_shader_module(
    const ShaderModuleWgsl& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  auto code = wgsl::compile(descriptor.label, descriptor.source, descriptor.options);
  if (!code) {
    return core.invalid(fmt::format("WGSL shader module {}", code.error().message()));
  }
  auto state = std::make_shared<detail::ShaderModuleState>();
  state->core = state_->core;
  state->label = descriptor.label;
  for (const wgsl::Override& constant : code->overrides) {
    using Type = detail::SpirvConstant::Type;
    const Type type = constant.type == wgsl::ScalarType::Bool  ? Type::Bool
                      : constant.type == wgsl::ScalarType::I32 ? Type::Int32
                      : constant.type == wgsl::ScalarType::U32 ? Type::Uint32
                                                               : Type::Float32;
    state->overrides.push_back(detail::SpirvConstant{constant.id, constant.name, type});
  }
  for (const wgsl::EntryCode& entry : code->entries) {
    auto reflection = detail::reflect_spirv(entry.spirv);
    if (!reflection) {
      return core.invalid(fmt::format("WGSL shader module {}: entry point {}: {}", descriptor.label,
                                      entry.entry.name, reflection.error()));
    }
    OSTREL_TRY_VOID(add_part(core, *state, entry.spirv, std::move(*reflection),
                             fmt::format("{} {}", descriptor.label, entry.entry.name)));
  }
  return Access::make<ShaderModule>(std::move(state));
}

namespace {

// The specialisation of one stage: the entries and the bytes they point into.
struct Specialisation {
  std::vector<VkSpecializationMapEntry> entries;
  std::vector<std::byte> data;
  VkSpecializationInfo info{};
};

// `overrides` names the module's constants that the stage's words may lack: those are
// skipped.
std::expected<void, std::string> specialise(const detail::SpirvReflection& reflection,
                                            const std::vector<detail::SpirvConstant>& overrides,
                                            const std::vector<ConstantEntry>& constants,
                                            Specialisation& out) {
  for (const ConstantEntry& constant : constants) {
    const detail::SpirvConstant* found = nullptr;
    std::uint32_t id = 0;
    const auto [end, error] =
        std::from_chars(constant.key.data(), constant.key.data() + constant.key.size(), id);
    const bool numeric = error == std::errc() && end == constant.key.data() + constant.key.size();
    for (const auto& candidate : reflection.constants) {
      if (numeric ? candidate.spec_id == id : candidate.name == constant.key) {
        found = &candidate;
        break;
      }
    }
    if (found == nullptr) {
      const bool elsewhere = std::ranges::any_of(overrides, [&](const detail::SpirvConstant& c) {
        return numeric ? c.spec_id == id : c.name == constant.key;
      });
      if (elsewhere) {
        continue;
      }
      return std::unexpected(fmt::format("no overridable constant is named {}", constant.key));
    }
    const double value = constant.value;
    std::byte bytes[8]{};
    std::size_t size = 4;
    using Type = detail::SpirvConstant::Type;
    switch (found->type) {
      case Type::Bool: {
        const std::uint32_t word = value != 0.0 ? 1 : 0;
        std::memcpy(bytes, &word, 4);
        break;
      }
      case Type::Int32: {
        const auto word = static_cast<std::int32_t>(value);
        std::memcpy(bytes, &word, 4);
        break;
      }
      case Type::Uint32: {
        if (value < 0.0) {
          return std::unexpected(
              fmt::format("constant {} is unsigned and given {}", constant.key, value));
        }
        const auto word = static_cast<std::uint32_t>(value);
        std::memcpy(bytes, &word, 4);
        break;
      }
      case Type::Float32: {
        const auto word = static_cast<float>(value);
        std::memcpy(bytes, &word, 4);
        break;
      }
      case Type::Int64: {
        const auto word = static_cast<std::int64_t>(value);
        std::memcpy(bytes, &word, 8);
        size = 8;
        break;
      }
      case Type::Uint64: {
        const auto word = static_cast<std::uint64_t>(value);
        std::memcpy(bytes, &word, 8);
        size = 8;
        break;
      }
      case Type::Float64:
        std::memcpy(bytes, &value, 8);
        size = 8;
        break;
    }
    out.entries.push_back({found->spec_id, static_cast<std::uint32_t>(out.data.size()), size});
    out.data.insert(out.data.end(), bytes, bytes + size);
  }
  out.info.mapEntryCount = static_cast<std::uint32_t>(out.entries.size());
  out.info.pMapEntries = out.entries.data();
  out.info.dataSize = out.data.size();
  out.info.pData = out.data.data();
  return {};
}

VkBlendFactor blend_factor(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::Zero:
      return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One:
      return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src:
      return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
      return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst:
      return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
      return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::Constant:
      return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant:
      return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkBlendOp blend_operation(BlendOperation operation) {
  switch (operation) {
    case BlendOperation::Add:
      return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract:
      return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract:
      return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min:
      return VK_BLEND_OP_MIN;
    case BlendOperation::Max:
      return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkFormat vertex_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Uint8x4:
      return VK_FORMAT_R8G8B8A8_UINT;
    case VertexFormat::Unorm8x4:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Uint16x2:
      return VK_FORMAT_R16G16_UINT;
    case VertexFormat::Uint16x4:
      return VK_FORMAT_R16G16B16A16_UINT;
    case VertexFormat::Float16x2:
      return VK_FORMAT_R16G16_SFLOAT;
    case VertexFormat::Float16x4:
      return VK_FORMAT_R16G16B16A16_SFLOAT;
    case VertexFormat::Float32:
      return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2:
      return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3:
      return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4:
      return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32:
      return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2:
      return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x3:
      return VK_FORMAT_R32G32B32_UINT;
    case VertexFormat::Uint32x4:
      return VK_FORMAT_R32G32B32A32_UINT;
    case VertexFormat::Sint32:
      return VK_FORMAT_R32_SINT;
  }
  return VK_FORMAT_R32G32B32_SFLOAT;
}

}  // namespace

namespace detail {
VkFormat vk_vertex_format(VertexFormat format) {
  return vertex_format(format);
}
}  // namespace detail

std::expected<RenderPipeline, GpuError> Device::create_render_pipeline(
    const RenderPipelineDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const std::string& label = descriptor.label;
  const auto& layout = Access::state(descriptor.layout);
  const auto& vertex = Access::state(descriptor.vertex.module);
  if (!layout || !vertex) {
    return core.invalid(
        fmt::format("render pipeline \"{}\" needs a layout and a vertex module", label));
  }
  const detail::ShaderModuleState::Part* vertex_part =
      vertex->part(descriptor.vertex.entry_point, detail::SpirvStage::Vertex);
  if (vertex_part == nullptr) {
    return core.invalid(
        fmt::format("render pipeline \"{}\": module \"{}\" has no vertex entry point {}", label,
                    vertex->label, descriptor.vertex.entry_point));
  }
  Specialisation vertex_constants;
  if (auto done = specialise(vertex_part->reflection, vertex->overrides,
                             descriptor.vertex.constants, vertex_constants);
      !done) {
    return core.invalid(fmt::format("render pipeline \"{}\": {}", label, done.error()));
  }
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  VkPipelineShaderStageCreateInfo vertex_stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  vertex_stage.stage = VK_SHADER_STAGE_VERTEX_BIT;
  vertex_stage.module = vertex_part->module;
  vertex_stage.pName = descriptor.vertex.entry_point.c_str();
  vertex_stage.pSpecializationInfo = &vertex_constants.info;
  stages.push_back(vertex_stage);

  Specialisation fragment_constants;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> color_formats;
  std::vector<std::optional<TextureFormat>> formats;
  std::shared_ptr<detail::ShaderModuleState> fragment;
  if (descriptor.fragment) {
    const FragmentState& state = *descriptor.fragment;
    fragment = Access::state(state.module);
    if (!fragment) {
      return core.invalid(
          fmt::format("render pipeline \"{}\" has a fragment stage without a module", label));
    }
    const detail::ShaderModuleState::Part* fragment_part =
        fragment->part(state.entry_point, detail::SpirvStage::Fragment);
    if (fragment_part == nullptr) {
      return core.invalid(
          fmt::format("render pipeline \"{}\": module \"{}\" has no fragment entry point {}", label,
                      fragment->label, state.entry_point));
    }
    const detail::SpirvEntryPoint* entry =
        fragment_part->reflection.entry(state.entry_point, detail::SpirvStage::Fragment);
    if (auto done = specialise(fragment_part->reflection, fragment->overrides, state.constants,
                               fragment_constants);
        !done) {
      return core.invalid(fmt::format("render pipeline \"{}\": {}", label, done.error()));
    }
    if (state.targets.size() > core.limits.max_color_attachments) {
      return core.invalid(
          fmt::format("render pipeline \"{}\" has {} colour targets", label, state.targets.size()));
    }
    for (std::uint32_t location = 0; location < state.targets.size(); ++location) {
      const auto& target = state.targets[location];
      VkPipelineColorBlendAttachmentState blend{};
      if (!target) {
        color_formats.push_back(VK_FORMAT_UNDEFINED);
        formats.push_back(std::nullopt);
        blends.push_back(blend);
        continue;
      }
      const FormatInfo& info = format_info(target->format);
      if (!info.renderable || info.depth) {
        return core.invalid(
            fmt::format("render pipeline \"{}\": {} is no colour target format", label, info.name));
      }
      // A target written with no output at its location is well defined in Vulkan but not
      // in WebGPU, where such a pipeline is refused.
      const bool written = target->write_mask != ColorWrite::None;
      const auto& outputs = entry->output_locations;
      if (detail::kWebGpuChecks && written &&
          std::find(outputs.begin(), outputs.end(), location) == outputs.end()) {
        return core.invalid(
            fmt::format("render pipeline \"{}\": colour target {} is written but fragment entry "
                        "point {} has no output at location {}",
                        label, location, state.entry_point, location));
      }
      if (target->blend && !info.blendable) {
        return core.invalid(
            fmt::format("render pipeline \"{}\": {} cannot be blended", label, info.name));
      }
      if (target->blend) {
        blend.blendEnable = VK_TRUE;
        blend.srcColorBlendFactor = blend_factor(target->blend->color.src_factor);
        blend.dstColorBlendFactor = blend_factor(target->blend->color.dst_factor);
        blend.colorBlendOp = blend_operation(target->blend->color.operation);
        blend.srcAlphaBlendFactor = blend_factor(target->blend->alpha.src_factor);
        blend.dstAlphaBlendFactor = blend_factor(target->blend->alpha.dst_factor);
        blend.alphaBlendOp = blend_operation(target->blend->alpha.operation);
      }
      blend.colorWriteMask = static_cast<VkColorComponentFlags>(target->write_mask);
      blends.push_back(blend);
      color_formats.push_back(detail::vk_format(target->format));
      formats.push_back(target->format);
    }
    VkPipelineShaderStageCreateInfo fragment_stage{
        VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    fragment_stage.stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    fragment_stage.module = fragment_part->module;
    fragment_stage.pName = state.entry_point.c_str();
    fragment_stage.pSpecializationInfo = &fragment_constants.info;
    stages.push_back(fragment_stage);
  }

  std::vector<VkVertexInputBindingDescription> vertex_bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t slot = 0; slot < descriptor.vertex.buffers.size(); ++slot) {
    const VertexBufferLayout& buffer = descriptor.vertex.buffers[slot];
    if (buffer.array_stride > core.limits.max_vertex_buffer_array_stride ||
        buffer.array_stride % 4 != 0) {
      return core.invalid(fmt::format("render pipeline \"{}\": vertex buffer {} has stride {}",
                                      label, slot, buffer.array_stride));
    }
    vertex_bindings.push_back({slot, static_cast<std::uint32_t>(buffer.array_stride),
                               buffer.step_mode == VertexStepMode::Instance
                                   ? VK_VERTEX_INPUT_RATE_INSTANCE
                                   : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const VertexAttribute& attribute : buffer.attributes) {
      attributes.push_back({attribute.shader_location, slot, vertex_format(attribute.format),
                            static_cast<std::uint32_t>(attribute.offset)});
    }
  }
  VkPipelineVertexInputStateCreateInfo vertex_input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(vertex_bindings.size());
  vertex_input.pVertexBindingDescriptions = vertex_bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (descriptor.primitive.topology) {
    case PrimitiveTopology::PointList:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
      break;
    case PrimitiveTopology::LineList:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
      break;
    case PrimitiveTopology::LineStrip:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
      break;
    case PrimitiveTopology::TriangleList:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
      break;
    case PrimitiveTopology::TriangleStrip:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
      break;
  }
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = descriptor.primitive.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                    : descriptor.primitive.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                                        : VK_CULL_MODE_BACK_BIT;
  // Clip-space y points up in WebGPU and down in Vulkan: every pass flips its viewport, and
  // Vulkan decides facing after the flip, so the winding maps straight across.
  raster.frontFace = descriptor.primitive.front_face == FrontFace::Ccw
                         ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                         : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;
  if (descriptor.primitive.unclipped_depth) {
    if (!any(core.features, Feature::DepthClipControl)) {
      return core.fail(
          {GpuError::Kind::NotOffered,
           fmt::format("render pipeline \"{}\" leaves depth unclipped without depth-clip-control",
                       label)});
    }
    raster.depthClampEnable = VK_TRUE;
  }
  VkPipelineDepthStencilStateCreateInfo depth{
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  VkFormat depth_format = VK_FORMAT_UNDEFINED;
  if (descriptor.depth_stencil) {
    const DepthStencilState& state = *descriptor.depth_stencil;
    if (!format_info(state.format).depth) {
      return core.invalid(fmt::format("render pipeline \"{}\": {} is no depth format", label,
                                      format_name(state.format)));
    }
    depth_format = detail::vk_format(state.format);
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = state.depth_write_enabled ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = detail::vk_compare(state.depth_compare);
    raster.depthBiasEnable = state.depth_bias != 0 || state.depth_bias_slope_scale != 0.0f;
    raster.depthBiasConstantFactor = static_cast<float>(state.depth_bias);
    raster.depthBiasSlopeFactor = state.depth_bias_slope_scale;
    raster.depthBiasClamp = state.depth_bias_clamp;
  }
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples =
      static_cast<VkSampleCountFlagBits>(descriptor.multisample.count);
  VkPipelineColorBlendStateCreateInfo blend{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 3;
  dynamic.pDynamicStates = dynamic_states;
  VkPipelineRenderingCreateInfoKHR rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO_KHR};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
  rendering.pColorAttachmentFormats = color_formats.data();
  rendering.depthAttachmentFormat = depth_format;

  VkGraphicsPipelineCreateInfo create{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
  create.stageCount = static_cast<std::uint32_t>(stages.size());
  create.pStages = stages.data();
  create.pVertexInputState = &vertex_input;
  create.pInputAssemblyState = &assembly;
  create.pViewportState = &viewport;
  create.pRasterizationState = &raster;
  create.pMultisampleState = &multisample;
  create.pDepthStencilState = &depth;
  create.pColorBlendState = &blend;
  create.pDynamicState = &dynamic;
  create.layout = layout->layout;

  const auto& cache = Access::state(descriptor.cache);
  auto state = std::make_shared<detail::RenderPipelineState>();
  state->core = state_->core;
  state->label = label;
  state->layout = layout;
  state->color_formats = std::move(formats);
  if (descriptor.depth_stencil) {
    state->depth_format = descriptor.depth_stencil->format;
    state->depth_write = descriptor.depth_stencil->depth_write_enabled;
  }
  state->vertex_buffers = static_cast<std::uint32_t>(descriptor.vertex.buffers.size());
  OSTREL_TRY_VOID(
      core.check("vkCreateGraphicsPipelines",
                 vkCreateGraphicsPipelines(core.device, cache ? cache->cache : VK_NULL_HANDLE, 1,
                                           &create, nullptr, &state->pipeline)));
  core.name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(state->pipeline), label);
  return Access::make<RenderPipeline>(std::move(state));
}

std::expected<ComputePipeline, GpuError> Device::create_compute_pipeline(
    const ComputePipelineDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const std::string& label = descriptor.label;
  const auto& layout = Access::state(descriptor.layout);
  const auto& module = Access::state(descriptor.module);
  if (!layout || !module) {
    return core.invalid(fmt::format("compute pipeline \"{}\" needs a layout and a module", label));
  }
  const detail::ShaderModuleState::Part* part =
      module->part(descriptor.entry_point, detail::SpirvStage::Compute);
  if (part == nullptr) {
    return core.invalid(
        fmt::format("compute pipeline \"{}\": module \"{}\" has no compute entry point {}", label,
                    module->label, descriptor.entry_point));
  }
  Specialisation constants;
  if (auto done = specialise(part->reflection, module->overrides, descriptor.constants, constants);
      !done) {
    return core.invalid(fmt::format("compute pipeline \"{}\": {}", label, done.error()));
  }
  VkComputePipelineCreateInfo create{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  create.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  create.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  create.stage.module = part->module;
  create.stage.pName = descriptor.entry_point.c_str();
  create.stage.pSpecializationInfo = &constants.info;
  create.layout = layout->layout;
  const auto& cache = Access::state(descriptor.cache);
  auto state = std::make_shared<detail::ComputePipelineState>();
  state->core = state_->core;
  state->label = label;
  state->layout = layout;
  OSTREL_TRY_VOID(
      core.check("vkCreateComputePipelines",
                 vkCreateComputePipelines(core.device, cache ? cache->cache : VK_NULL_HANDLE, 1,
                                          &create, nullptr, &state->pipeline)));
  core.name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(state->pipeline), label);
  return Access::make<ComputePipeline>(std::move(state));
}

// --- pipeline caches ----------------------------------------------------------------------

namespace {

// Why the device cannot use the data, empty when it can: Vulkan's cache header names the
// vendor, the device and the driver's cache identity.
std::string refuse_cache_data(std::span<const std::uint8_t> data,
                              const VkPhysicalDeviceProperties& device) {
  constexpr std::size_t kHeader = 16 + VK_UUID_SIZE;
  if (data.size() < kHeader) {
    return fmt::format("{} bytes are too few for a pipeline cache header", data.size());
  }
  const auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, data.data() + at, 4);
    return value;
  };
  if (word(0) < kHeader || word(4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) {
    return "the data does not begin with a pipeline cache header";
  }
  if (word(8) != device.vendorID || word(12) != device.deviceID ||
      std::memcmp(data.data() + 16, device.pipelineCacheUUID, VK_UUID_SIZE) != 0) {
    return "the data comes from another device or driver";
  }
  return {};
}

}  // namespace

std::expected<PipelineCache, GpuError> Device::create_pipeline_cache(
    const PipelineCacheDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  std::span<const std::uint8_t> data = descriptor.data;
  if (!data.empty()) {
    if (const std::string reason = refuse_cache_data(data, core.adapter->properties);
        !reason.empty()) {
      const auto error =
          core.invalid(fmt::format("pipeline cache \"{}\": {}", descriptor.label, reason));
      if (!descriptor.fallback) {
        return error;
      }
      data = {};
    }
  }
  VkPipelineCacheCreateInfo create{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  create.initialDataSize = data.size();
  create.pInitialData = data.data();
  auto state = std::make_shared<detail::PipelineCacheState>();
  state->core = state_->core;
  state->label = descriptor.label;
  OSTREL_TRY_VOID(core.check("vkCreatePipelineCache",
                             vkCreatePipelineCache(core.device, &create, nullptr, &state->cache)));
  return Access::make<PipelineCache>(std::move(state));
}

std::expected<std::vector<std::uint8_t>, GpuError> PipelineCache::data() const {
  detail::Core& core = *state_->core;
  std::size_t size = 0;
  OSTREL_TRY_VOID(core.check("vkGetPipelineCacheData",
                             vkGetPipelineCacheData(core.device, state_->cache, &size, nullptr)));
  std::vector<std::uint8_t> bytes(size);
  OSTREL_TRY_VOID(
      core.check("vkGetPipelineCacheData",
                 vkGetPipelineCacheData(core.device, state_->cache, &size, bytes.data())));
  bytes.resize(size);
  return bytes;
}

}  // namespace ostrel::gpu
