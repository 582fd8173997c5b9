#include <ostrel/gpu/device.hpp>

#include "state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace ostrel::gpu {

using detail::Access;

namespace detail {

BindGroupLayoutState::~BindGroupLayoutState() {
  for (VkDescriptorPool pool : pools) {
    vkDestroyDescriptorPool(core->device, pool, nullptr);
  }
  vkDestroyDescriptorSetLayout(core->device, layout, nullptr);
}

const BindGroupLayoutEntry* BindGroupLayoutState::entry(std::uint32_t binding) const {
  for (const auto& candidate : entries) {
    if (candidate.binding == binding) {
      return &candidate;
    }
  }
  return nullptr;
}

BindGroupState::~BindGroupState() {
  if (set == VK_NULL_HANDLE) {
    return;
  }
  std::lock_guard lock(layout->pool_mutex);
  // Destruction already waits for the submissions that used the group.
  if (layout->spare_sets.size() < layout->sets_per_pool) {
    auto& spare = layout->spare_sets.emplace_back();
    spare.pool = pool;
    spare.set = set;
    if (layout->large) {
      spare.refs = std::move(refs);
    }
    return;
  }
  vkFreeDescriptorSets(layout->core->device, pool, 1, &set);
}

PipelineLayoutState::~PipelineLayoutState() {
  vkDestroyPipelineLayout(core->device, layout, nullptr);
}

}  // namespace detail

namespace {

VkShaderStageFlags vk_stages(ShaderStage stages) {
  VkShaderStageFlags flags = 0;
  if (any(stages, ShaderStage::Vertex)) {
    flags |= VK_SHADER_STAGE_VERTEX_BIT;
  }
  if (any(stages, ShaderStage::Fragment)) {
    flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  }
  if (any(stages, ShaderStage::Compute)) {
    flags |= VK_SHADER_STAGE_COMPUTE_BIT;
  }
  return flags;
}

VkDescriptorType descriptor_type(const BindingType& type) {
  struct Visitor {
    VkDescriptorType operator()(const BufferBindingLayout& buffer) const {
      return buffer.type == BufferBindingType::Uniform ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                                       : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    }
    VkDescriptorType operator()(const SamplerBindingLayout&) const {
      return VK_DESCRIPTOR_TYPE_SAMPLER;
    }
    VkDescriptorType operator()(const TextureBindingLayout&) const {
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    }
    VkDescriptorType operator()(const StorageTextureBindingLayout&) const {
      return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    }
    VkDescriptorType operator()(const AccelerationStructureBindingLayout&) const {
      return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    }
  };
  return std::visit(Visitor{}, type);
}

// Texture arrays this large are remade while older copies are still in flight; a pool of
// their own holds this many live sets.
constexpr std::uint32_t kLargeSetsPerPool = 3;
constexpr std::uint32_t kSmallSetsPerPool = 64;
constexpr std::uint32_t kLargeSet = 1024;

}  // namespace

std::expected<BindGroupLayout, GpuError> Device::create_bind_group_layout(
    const BindGroupLayoutDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const std::string& label = descriptor.label;
  std::vector<BindGroupLayoutEntry> entries = descriptor.entries;
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.binding < b.binding; });
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  std::vector<VkDescriptorBindingFlags> flags;
  std::map<VkDescriptorType, std::uint32_t> counts;
  bool update_after_bind = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BindGroupLayoutEntry& entry = entries[i];
    if (i > 0 && entries[i - 1].binding == entry.binding) {
      return core.invalid(
          fmt::format("bind group layout \"{}\" names binding {} twice", label, entry.binding));
    }
    if (entry.visibility == ShaderStage::None) {
      return core.invalid(
          fmt::format("binding {} of layout \"{}\" is visible to no stage", entry.binding, label));
    }
    const VkDescriptorType type = descriptor_type(entry.type);
    if (type == VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR &&
        !any(core.features, Feature::RayQuery)) {
      return core.fail(
          {GpuError::Kind::NotOffered,
           fmt::format("binding {} of layout \"{}\" is an acceleration structure without ray-query",
                       entry.binding, label)});
    }
    if (const auto* storage = std::get_if<StorageTextureBindingLayout>(&entry.type);
        storage != nullptr && !format_info(storage->format).storage) {
      return core.invalid(fmt::format("binding {} of layout \"{}\": {} is no storage format",
                                      entry.binding, label, format_name(storage->format)));
    }
    std::uint32_t count = 1;
    VkDescriptorBindingFlags binding_flags = 0;
    if (entry.count) {
      if (type != VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE) {
        return core.invalid(
            fmt::format("binding {} of layout \"{}\": only sampled textures come in arrays",
                        entry.binding, label));
      }
      if (!all(core.features, Feature::TextureBindingArray | Feature::PartiallyBoundBindingArray)) {
        return core.fail({GpuError::Kind::NotOffered,
                          fmt::format("binding {} of layout \"{}\" is an array without "
                                      "texture-binding-array and partially-bound-binding-array",
                                      entry.binding, label)});
      }
      if (*entry.count == 0 ||
          *entry.count > core.limits.max_binding_array_elements_per_shader_stage) {
        return core.invalid(fmt::format(
            "binding {} of layout \"{}\": an array of {} textures where the device binds {}",
            entry.binding, label, *entry.count,
            core.limits.max_binding_array_elements_per_shader_stage));
      }
      count = *entry.count;
      binding_flags =
          VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT | VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT;
      update_after_bind = true;
    }
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = entry.binding;
    binding.descriptorType = type;
    binding.descriptorCount = count;
    binding.stageFlags = vk_stages(entry.visibility);
    bindings.push_back(binding);
    flags.push_back(binding_flags);
    counts[type] += count;
  }
  VkDescriptorSetLayoutBindingFlagsCreateInfo binding_flags{
      VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
  binding_flags.bindingCount = static_cast<std::uint32_t>(flags.size());
  binding_flags.pBindingFlags = flags.data();
  VkDescriptorSetLayoutCreateInfo create{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                         &binding_flags};
  create.flags = update_after_bind ? VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT : 0;
  create.bindingCount = static_cast<std::uint32_t>(bindings.size());
  create.pBindings = bindings.data();

  auto state = std::make_shared<detail::BindGroupLayoutState>();
  state->core = state_->core;
  state->label = label;
  state->entries = std::move(entries);
  state->update_after_bind = update_after_bind;
  std::uint32_t total = 0;
  for (const auto& [type, count] : counts) {
    state->pool_sizes.push_back({type, count});
    total += count;
  }
  state->large = total >= kLargeSet;
  state->sets_per_pool = state->large ? kLargeSetsPerPool : kSmallSetsPerPool;
  OSTREL_TRY_VOID(
      core.check("vkCreateDescriptorSetLayout",
                 vkCreateDescriptorSetLayout(core.device, &create, nullptr, &state->layout)));
  core.name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<std::uint64_t>(state->layout),
            label);
  return Access::make<BindGroupLayout>(std::move(state));
}

namespace {

using SpareSet = detail::BindGroupLayoutState::SpareSet;

// A set from the layout's pools (a spare one first, with the references it kept), making a new
// pool when every one is full.
std::expected<SpareSet, GpuError> allocate_set(detail::BindGroupLayoutState& layout) {
  detail::Core& core = *layout.core;
  std::lock_guard lock(layout.pool_mutex);
  if (!layout.spare_sets.empty()) {
    SpareSet spare = std::move(layout.spare_sets.back());
    layout.spare_sets.pop_back();
    return spare;
  }
  VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  allocate.descriptorSetCount = 1;
  allocate.pSetLayouts = &layout.layout;
  for (auto pool = layout.pools.rbegin(); pool != layout.pools.rend(); ++pool) {
    allocate.descriptorPool = *pool;
    VkDescriptorSet set = VK_NULL_HANDLE;
    const VkResult result = vkAllocateDescriptorSets(core.device, &allocate, &set);
    if (result == VK_SUCCESS) {
      return SpareSet{*pool, set, {}};
    }
    if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL) {
      return core.fail(core.vulkan_error("vkAllocateDescriptorSets", result));
    }
  }
  std::vector<VkDescriptorPoolSize> sizes = layout.pool_sizes;
  for (auto& size : sizes) {
    size.descriptorCount *= layout.sets_per_pool;
  }
  if (sizes.empty()) {
    // A layout with no bindings still takes a set.
    sizes.push_back({VK_DESCRIPTOR_TYPE_SAMPLER, 1});
  }
  VkDescriptorPoolCreateInfo create{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  create.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT |
                 (layout.update_after_bind ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0);
  create.maxSets = layout.sets_per_pool;
  create.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
  create.pPoolSizes = sizes.data();
  VkDescriptorPool pool = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(core.check("vkCreateDescriptorPool",
                             vkCreateDescriptorPool(core.device, &create, nullptr, &pool)));
  layout.pools.push_back(pool);
  allocate.descriptorPool = pool;
  VkDescriptorSet set = VK_NULL_HANDLE;
  OSTREL_TRY_VOID(core.check("vkAllocateDescriptorSets",
                             vkAllocateDescriptorSets(core.device, &allocate, &set)));
  return SpareSet{pool, set, {}};
}

bool sample_type_fits(TextureSampleType wanted, TextureFormat format) {
  const TextureSampleType has = format_info(format).sample_type;
  switch (wanted) {
    case TextureSampleType::Float:
      return has == TextureSampleType::Float;
    case TextureSampleType::UnfilterableFloat:
      return has == TextureSampleType::Float || has == TextureSampleType::UnfilterableFloat;
    case TextureSampleType::Depth:
      return has == TextureSampleType::Depth;
    case TextureSampleType::Sint:
    case TextureSampleType::Uint:
      return has == wanted;
  }
  return false;
}

}  // namespace

std::expected<BindGroup, GpuError> Device::create_bind_group(
    const BindGroupDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  const auto& layout = Access::state(descriptor.layout);
  const std::string& label = descriptor.label;
  if (!layout) {
    return core.invalid(fmt::format("bind group \"{}\" has no layout", label));
  }
  if (descriptor.entries.size() != layout->entries.size()) {
    return core.invalid(
        fmt::format("bind group \"{}\" gives {} entries for the {} bindings of layout \"{}\"",
                    label, descriptor.entries.size(), layout->entries.size(), layout->label));
  }
  auto state = std::make_shared<detail::BindGroupState>();
  state->layout = layout;
  state->label = label;

  std::size_t image_count = 0;
  for (const BindGroupEntry& entry : descriptor.entries) {
    if (const auto* array = std::get_if<TextureViewArray>(&entry.resource)) {
      image_count += array->views.size();
    } else {
      ++image_count;
    }
  }
  std::vector<VkDescriptorImageInfo> images;
  images.reserve(image_count);
  std::vector<VkDescriptorBufferInfo> buffers;
  buffers.reserve(descriptor.entries.size());
  std::vector<VkWriteDescriptorSetAccelerationStructureKHR> structures;
  std::vector<VkAccelerationStructureKHR> structure_handles;
  structures.reserve(descriptor.entries.size());
  structure_handles.reserve(descriptor.entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  // The sampled views in binding order, then every other resource: the group's references.
  std::vector<const std::shared_ptr<detail::TextureViewState>*> sampled;
  sampled.reserve(image_count);
  std::vector<detail::Ref> others;

  const auto where = [&](const BindGroupLayoutEntry& entry) {
    return fmt::format("binding {} of bind group \"{}\"", entry.binding, label);
  };
  std::vector<std::uint32_t> seen;
  for (const BindGroupEntry& entry : descriptor.entries) {
    const BindGroupLayoutEntry* slot = layout->entry(entry.binding);
    if (slot == nullptr) {
      return core.invalid(
          fmt::format("bind group \"{}\" names binding {}, which layout \"{}\" lacks", label,
                      entry.binding, layout->label));
    }
    if (std::find(seen.begin(), seen.end(), entry.binding) != seen.end()) {
      return core.invalid(
          fmt::format("bind group \"{}\" names binding {} twice", label, entry.binding));
    }
    seen.push_back(entry.binding);
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = entry.binding;
    write.descriptorType = descriptor_type(slot->type);
    write.descriptorCount = 1;

    if (const auto* buffer_layout = std::get_if<BufferBindingLayout>(&slot->type)) {
      const auto* binding = std::get_if<BufferBinding>(&entry.resource);
      if (binding == nullptr || !binding->buffer) {
        return core.invalid(fmt::format("{} needs a buffer", where(*slot)));
      }
      const auto& buffer = Access::state(binding->buffer);
      const bool uniform = buffer_layout->type == BufferBindingType::Uniform;
      const BufferUsage needed = uniform ? BufferUsage::Uniform : BufferUsage::Storage;
      if (!any(buffer->usage, needed)) {
        return core.invalid(fmt::format(
            "{} binds buffer \"{}\" as a {} buffer without {} usage", where(*slot), buffer->label,
            uniform ? "uniform" : "storage", uniform ? "uniform" : "storage"));
      }
      const std::uint64_t alignment = uniform ? core.limits.min_uniform_buffer_offset_alignment
                                              : core.limits.min_storage_buffer_offset_alignment;
      if (binding->offset > buffer->size || (alignment != 0 && binding->offset % alignment != 0)) {
        return core.invalid(fmt::format("{}: offset {} is outside or unaligned ({})", where(*slot),
                                        binding->offset, alignment));
      }
      const std::uint64_t size = binding->size.value_or(buffer->size - binding->offset);
      if (size > buffer->size - binding->offset || size == 0 ||
          size < buffer_layout->min_binding_size) {
        return core.invalid(fmt::format("{}: {} bytes at {} do not fit buffer \"{}\" ({} bytes)",
                                        where(*slot), size, binding->offset, buffer->label,
                                        buffer->size));
      }
      const std::uint64_t largest = uniform ? core.limits.max_uniform_buffer_binding_size
                                            : core.limits.max_storage_buffer_binding_size;
      if (size > largest) {
        return core.invalid(
            fmt::format("{}: {} bytes are more than one binding holds ({}); bind the buffer by its "
                        "device address",
                        where(*slot), size, largest));
      }
      buffers.push_back({buffer->buffer, binding->offset, size});
      write.pBufferInfo = &buffers.back();
      others.push_back(buffer);
    } else if (const auto* sampler_layout = std::get_if<SamplerBindingLayout>(&slot->type)) {
      const auto* sampler = std::get_if<Sampler>(&entry.resource);
      if (sampler == nullptr || !*sampler) {
        return core.invalid(fmt::format("{} needs a sampler", where(*slot)));
      }
      const auto& sampler_state = Access::state(*sampler);
      if (sampler_state->compare != (sampler_layout->type == SamplerBindingType::Comparison)) {
        return core.invalid(fmt::format("{}: sampler \"{}\" {} compare", where(*slot),
                                        sampler_state->label,
                                        sampler_state->compare ? "does" : "does not"));
      }
      images.push_back({sampler_state->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
      write.pImageInfo = &images.back();
      others.push_back(sampler_state);
    } else if (const auto* texture_layout = std::get_if<TextureBindingLayout>(&slot->type)) {
      std::span<const TextureView> views;
      const auto* single = std::get_if<TextureView>(&entry.resource);
      const auto* array = std::get_if<TextureViewArray>(&entry.resource);
      if (slot->count) {
        if (array == nullptr) {
          return core.invalid(
              fmt::format("{} is an array and needs a list of views", where(*slot)));
        }
        if (array->views.size() > *slot->count) {
          return core.invalid(fmt::format("{}: {} views for an array of {}", where(*slot),
                                          array->views.size(), *slot->count));
        }
        views = array->views;
      } else {
        if (single == nullptr || !*single) {
          return core.invalid(fmt::format("{} needs a texture view", where(*slot)));
        }
        views = std::span(single, 1);
      }
      // Runs of bound views become one write each; unbound elements stay unbound.
      std::size_t run_start = images.size();
      std::uint32_t run_element = 0;
      const auto close_run = [&](std::uint32_t next_element) {
        if (images.size() > run_start) {
          VkWriteDescriptorSet run = write;
          run.dstArrayElement = run_element;
          run.descriptorCount = static_cast<std::uint32_t>(images.size() - run_start);
          run.pImageInfo = images.data() + run_start;
          writes.push_back(run);
        }
        run_start = images.size();
        run_element = next_element;
      };
      // Views of one texture and of one format follow one another in an array: each texture's
      // usage and each format's sample type is checked when it first comes.
      const detail::TextureState* checked_texture = nullptr;
      std::optional<TextureFormat> checked_format;
      for (std::uint32_t element = 0; element < views.size(); ++element) {
        const auto& view = Access::state(views[element]);
        if (!view) {
          close_run(element + 1);
          continue;
        }
        const detail::TextureState& texture = *view->texture;
        if (&texture != checked_texture) {
          if (!any(texture.usage, TextureUsage::TextureBinding)) {
            return core.invalid(
                fmt::format("{} samples texture \"{}\" without texture-binding usage", where(*slot),
                            texture.label));
          }
          checked_texture = &texture;
        }
        if (view->dimension != texture_layout->view_dimension ||
            (view->format != checked_format &&
             !sample_type_fits(texture_layout->sample_type, view->format))) {
          return core.invalid(fmt::format("{}: view \"{}\" ({}) does not fit the binding",
                                          where(*slot), view->label, format_name(view->format)));
        }
        checked_format = view->format;
        VkDescriptorImageInfo& info = images.emplace_back();
        info.imageView = view->view;
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        sampled.push_back(&view);
      }
      close_run(0);
      continue;
    } else if (std::holds_alternative<StorageTextureBindingLayout>(slot->type)) {
      const auto& storage_layout = std::get<StorageTextureBindingLayout>(slot->type);
      const auto* single = std::get_if<TextureView>(&entry.resource);
      if (single == nullptr || !*single) {
        return core.invalid(fmt::format("{} needs a texture view", where(*slot)));
      }
      const auto& view = Access::state(*single);
      if (!any(view->texture->usage, TextureUsage::StorageBinding)) {
        return core.invalid(
            fmt::format("{} binds texture \"{}\" as storage without storage-binding usage",
                        where(*slot), view->texture->label));
      }
      if (view->format != storage_layout.format ||
          view->dimension != storage_layout.view_dimension || view->mip_count != 1) {
        return core.invalid(fmt::format("{}: view \"{}\" is not one mip of {}", where(*slot),
                                        view->label, format_name(storage_layout.format)));
      }
      images.push_back({VK_NULL_HANDLE, view->view, VK_IMAGE_LAYOUT_GENERAL});
      write.pImageInfo = &images.back();
      others.push_back(view);
    } else {
      const auto* tlas = std::get_if<Tlas>(&entry.resource);
      if (tlas == nullptr || !*tlas) {
        return core.invalid(
            fmt::format("{} needs a top-level acceleration structure", where(*slot)));
      }
      const auto& structure = Access::state(*tlas);
      structure_handles.push_back(structure->structure);
      VkWriteDescriptorSetAccelerationStructureKHR info{
          VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR};
      info.accelerationStructureCount = 1;
      info.pAccelerationStructures = &structure_handles.back();
      structures.push_back(info);
      write.pNext = &structures.back();
      others.push_back(structure);
    }
    writes.push_back(write);
  }

  SpareSet allocated = OSTREL_TRY(allocate_set(*layout));
  const VkDescriptorSet set = allocated.set;
  state->pool = allocated.pool;
  state->set = set;
  // A spare set's references are taken over where they name the same views, so that remaking
  // the texture array counts only the views that changed up and down.
  std::vector<detail::Ref>& refs = state->refs;
  refs = std::move(allocated.refs);
  if (refs.size() > sampled.size()) {
    refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(sampled.size()), refs.end());
  }
  refs.reserve(sampled.size() + others.size());
  for (std::size_t k = 0; k < sampled.size(); ++k) {
    const auto& view = *sampled[k];
    if (k == refs.size()) {
      refs.push_back(view);
    } else if (refs[k].get() != static_cast<const void*>(view.get())) {
      refs[k] = view;
    }
  }
  std::move(others.begin(), others.end(), std::back_inserter(refs));
  for (auto& write : writes) {
    write.dstSet = set;
  }
  vkUpdateDescriptorSets(core.device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                         nullptr);
  core.name(VK_OBJECT_TYPE_DESCRIPTOR_SET, reinterpret_cast<std::uint64_t>(set), label);
  return Access::make<BindGroup>(std::move(state));
}

BindGroupLayout BindGroup::layout() const {
  return Access::make<BindGroupLayout>(state_->layout);
}

std::expected<PipelineLayout, GpuError> Device::create_pipeline_layout(
    const PipelineLayoutDescriptor& descriptor) const {
  detail::Core& core = *state_->core;
  OSTREL_TRY_VOID(core.alive());
  if (descriptor.bind_group_layouts.size() > core.limits.max_bind_groups) {
    return core.invalid(fmt::format(
        "pipeline layout \"{}\" has {} groups; a pipeline takes at most {}", descriptor.label,
        descriptor.bind_group_layouts.size(), core.limits.max_bind_groups));
  }
  auto state = std::make_shared<detail::PipelineLayoutState>();
  state->core = state_->core;
  state->label = descriptor.label;
  std::vector<VkDescriptorSetLayout> layouts;
  for (const BindGroupLayout& group : descriptor.bind_group_layouts) {
    const auto& layout = Access::state(group);
    if (!layout) {
      return core.invalid(
          fmt::format("pipeline layout \"{}\" has an empty group", descriptor.label));
    }
    layouts.push_back(layout->layout);
    state->groups.push_back(layout);
  }
  VkPipelineLayoutCreateInfo create{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  create.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
  create.pSetLayouts = layouts.data();
  OSTREL_TRY_VOID(
      core.check("vkCreatePipelineLayout",
                 vkCreatePipelineLayout(core.device, &create, nullptr, &state->layout)));
  return Access::make<PipelineLayout>(std::move(state));
}

}  // namespace ostrel::gpu
