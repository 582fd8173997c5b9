#include <ostrel/engine/render/frame_block.hpp>

namespace ostrel::engine {

static_assert(GpuRecord<Frame>);
static_assert(sizeof(Frame) == kFrameBytes);

// Every offset of the table is the structure's own, and the fields follow each other without
// gaps, so the processor writes exactly the shader's layout.
#define OSTREL_FRAME_FIELD(index, member)                                               \
  static_assert(kFrameFields[index].name == #member);                                   \
  static_assert(kFrameFields[index].offset == offsetof(Frame, member));                 \
  static_assert(kFrameFields[index].size == sizeof(Frame::member));                     \
  static_assert(index == 50 || kFrameFields[index].offset + kFrameFields[index].size == \
                                   kFrameFields[(index) + 1].offset)

OSTREL_FRAME_FIELD(0, view_proj);
OSTREL_FRAME_FIELD(1, prev_view_proj);
OSTREL_FRAME_FIELD(2, inv_view_proj);
OSTREL_FRAME_FIELD(3, camera);
OSTREL_FRAME_FIELD(4, sun_dir);
OSTREL_FRAME_FIELD(5, sun);
OSTREL_FRAME_FIELD(6, ambient);
OSTREL_FRAME_FIELD(7, fog);
OSTREL_FRAME_FIELD(8, params);
OSTREL_FRAME_FIELD(9, indoor);
OSTREL_FRAME_FIELD(10, switches);
OSTREL_FRAME_FIELD(11, sun_light);
OSTREL_FRAME_FIELD(12, sky_light);
OSTREL_FRAME_FIELD(13, indoor_light);
OSTREL_FRAME_FIELD(14, view);
OSTREL_FRAME_FIELD(15, cascades);
OSTREL_FRAME_FIELD(16, cascade_far);
OSTREL_FRAME_FIELD(17, shadow);
OSTREL_FRAME_FIELD(18, cluster);
OSTREL_FRAME_FIELD(19, cluster_z);
OSTREL_FRAME_FIELD(20, cascade_texel);
OSTREL_FRAME_FIELD(21, cascade_depth);
OSTREL_FRAME_FIELD(22, lists);
OSTREL_FRAME_FIELD(23, land);
OSTREL_FRAME_FIELD(24, wind);
OSTREL_FRAME_FIELD(25, ripples);
OSTREL_FRAME_FIELD(26, surfaces);
OSTREL_FRAME_FIELD(27, key_lamps);
OSTREL_FRAME_FIELD(28, key_power);
OSTREL_FRAME_FIELD(29, jitter);
OSTREL_FRAME_FIELD(30, select);
OSTREL_FRAME_FIELD(31, ring);
OSTREL_FRAME_FIELD(32, shore);
OSTREL_FRAME_FIELD(33, shelter);
OSTREL_FRAME_FIELD(34, rain);
OSTREL_FRAME_FIELD(35, relief);
OSTREL_FRAME_FIELD(36, snow);
OSTREL_FRAME_FIELD(37, trail);
OSTREL_FRAME_FIELD(38, umbrae);
OSTREL_FRAME_FIELD(39, waypoint);
OSTREL_FRAME_FIELD(40, waypoint_way);
OSTREL_FRAME_FIELD(41, bed);
OSTREL_FRAME_FIELD(42, gale);
OSTREL_FRAME_FIELD(43, tele);
OSTREL_FRAME_FIELD(44, tele_beam);
OSTREL_FRAME_FIELD(45, ambience_zenith);
OSTREL_FRAME_FIELD(46, ambience_horizon);
OSTREL_FRAME_FIELD(47, ambience_grade);
OSTREL_FRAME_FIELD(48, ambience_clouds);
OSTREL_FRAME_FIELD(49, ambience_fog);
OSTREL_FRAME_FIELD(50, rain_ground);

#undef OSTREL_FRAME_FIELD

static_assert(offsetof(Frame, switches) + 12 == kSwitchWord * 4);

std::array<std::byte, kFrameBytes> frame_bytes(const Frame& frame) {
  return record_bytes(frame);
}

}  // namespace ostrel::engine
