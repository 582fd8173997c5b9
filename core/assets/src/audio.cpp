#include <ostrel/assets/audio.hpp>

#include "read.hpp"

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<SoundEntry> read_sound_entry(dat::Cursor& cursor) {
  SoundEntry entry;
  entry.sound_id = OSTREL_TRY(cursor.data_id());
  entry.priority = OSTREL_TRY(cursor.f32());
  entry.probability = OSTREL_TRY(cursor.f32());
  entry.volume = OSTREL_TRY(cursor.f32());
  return entry;
}

constexpr std::uint32_t kNoParent = 0xFFFFFFFF;

// Children still to be read for one parent.
struct PendingChildren {
  std::uint32_t parent = kNoParent;
  std::uint64_t count = 0;
};

}  // namespace

AssetResult<Wave> Wave::decode(dat::Cursor& cursor) {
  Wave wave;
  wave.id = OSTREL_TRY(cursor.data_id());
  wave.header_size = OSTREL_TRY(cursor.u32());
  wave.data_size = OSTREL_TRY(cursor.u32());
  auto header = OSTREL_TRY(cursor.bytes(wave.header_size));
  wave.header.assign(header.begin(), header.end());
  if (wave.header_size >= 16) {
    WaveFormat format;
    format.format_tag = primitives::le::u16(wave.header, 0);
    format.channels = primitives::le::u16(wave.header, 2);
    format.samples_per_sec = primitives::le::u32(wave.header, 4);
    format.avg_bytes_per_sec = primitives::le::u32(wave.header, 8);
    format.block_align = primitives::le::u16(wave.header, 12);
    format.bits_per_sample = primitives::le::u16(wave.header, 14);
    if (wave.header_size >= 18) {
      format.cb_size = primitives::le::u16(wave.header, 16);
    }
    wave.format = format;
  }
  wave.data_offset = cursor.pos;
  OSTREL_TRY_VOID(cursor.skip(wave.data_size));
  return wave;
}

AssetResult<SoundTable> SoundTable::decode(dat::Cursor& cursor) {
  SoundTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  // Children waiting to be read are kept as (parent, count) runs, and every announced child
  // must still fit in the bytes left at the smallest node size together with all those
  // already waiting: checking each count alone would let a few bytes of nested counts
  // announce billions of nodes.
  std::vector<PendingChildren> pending{{kNoParent, 1}};
  std::uint64_t waiting = 1;
  while (!pending.empty()) {
    PendingChildren& top = pending.back();
    const std::uint32_t parent = top.parent;
    if (--top.count == 0) {
      pending.pop_back();
    }
    --waiting;
    SoundTableNode node;
    node.key = OSTREL_TRY(cursor.u32());
    auto entry_count = OSTREL_TRY(cursor.u32());
    node.data = OSTREL_TRY(detail::read_list(cursor, entry_count, read_sound_entry));
    auto child_count = OSTREL_TRY(cursor.u32());
    const auto index = static_cast<std::uint32_t>(table.nodes.size());
    table.nodes.push_back(std::move(node));
    if (parent != kNoParent) {
      table.nodes[parent].children.push_back(index);
    }
    const std::uint64_t needed = (waiting + child_count) * kSoundTableNodeMinBytes;
    if (needed > cursor.remaining()) {
      return std::unexpected(dat::DatError::overrun(needed - cursor.remaining()));
    }
    if (child_count != 0) {
      pending.push_back({index, child_count});
      waiting += child_count;
    }
  }
  cursor.align4();
  return table;
}

void write_form(std::string& out, const WaveFormat& value) {
  RecordForm(out, "WaveFormat")
      .field("format_tag", value.format_tag)
      .field("channels", value.channels)
      .field("samples_per_sec", value.samples_per_sec)
      .field("avg_bytes_per_sec", value.avg_bytes_per_sec)
      .field("block_align", value.block_align)
      .field("bits_per_sample", value.bits_per_sample)
      .field("cb_size", value.cb_size)
      .end();
}

void write_form(std::string& out, const Wave& value) {
  RecordForm(out, "Wave")
      .field("id", value.id)
      .field("header_size", value.header_size)
      .field("data_size", value.data_size)
      .field("header", value.header)
      .field("data_offset", value.data_offset)
      .field("format", value.format)
      .end();
}

void write_form(std::string& out, const SoundEntry& value) {
  RecordForm(out, "SoundEntry")
      .field("sound_id", value.sound_id)
      .field("priority", value.priority)
      .field("probability", value.probability)
      .field("volume", value.volume)
      .end();
}

void write_form(std::string& out, const SoundTableNode& value) {
  RecordForm(out, "SoundTableNode")
      .field("key", value.key)
      .field("data", value.data)
      .field("children", value.children)
      .end();
}

void write_form(std::string& out, const SoundTable& value) {
  RecordForm(out, "SoundTable").field("id", value.id).field("nodes", value.nodes).end();
}

}  // namespace ostrel::assets
