#pragma once

#include <string>
#include <string_view>

#include "core/outcome.hpp"
#include "core/places.hpp"

namespace varno {

// The Markdown files of ~/.varno/skills as [{"label","name","path"}], in the order the
// folder lists them; an empty array when the folder does not exist. A file that is not a
// regular file of at most 1 MiB of UTF-8 text is not read: its label comes from its name.
Outcome list_custom_skills(const Places& places);

// The label shown for a skill: the first line of its file without leading '#' signs and
// surrounding White_Space, or, when that leaves nothing, its name with '-' read as a blank.
// `content` must be well-formed UTF-8.
std::string skill_label(std::string_view content, std::string_view name);

// Writes `content` to ~/.varno/skills/<name>.md atomically, replacing any earlier file (which
// keeps its mode; a new one is 0600).
Outcome save_custom_skill(const Places& places, const std::string& name,
                          const std::string& content);

// Removes the file ~/.varno/skills/<name>.md.
Outcome delete_custom_skill(const Places& places, const std::string& name);

}  // namespace varno
