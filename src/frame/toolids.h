#pragma once

#include <array>

namespace launcher {

// The tool windows by the id their feature area registers them under
// (App::registerTool) and the catalogue's entries open them by.
namespace toolIds {
inline constexpr char16_t videoParse[] = u"videoparse";
inline constexpr char16_t cards[] = u"cards";
inline constexpr char16_t memes[] = u"memes";
inline constexpr char16_t videoPage[] = u"videopage";
// The random picture viewers, in the order of the pictures area's viewer table.
inline constexpr std::array<const char16_t *, 16> viewers{{
    u"viewer:0",
    u"viewer:1",
    u"viewer:2",
    u"viewer:3",
    u"viewer:4",
    u"viewer:5",
    u"viewer:6",
    u"viewer:7",
    u"viewer:8",
    u"viewer:9",
    u"viewer:10",
    u"viewer:11",
    u"viewer:12",
    u"viewer:13",
    u"viewer:14",
    u"viewer:15",
}};
} // namespace toolIds

} // namespace launcher
