#pragma once

#include <string>

#include "host/outcome.hpp"

namespace varno {

// The Markdown files of ~/.varno/skills as [{"label","name","path"}], in the order the
// folder lists them; an empty array when the folder does not exist.
Outcome list_custom_skills();

// Writes `content` to ~/.varno/skills/<name>.md, replacing any earlier file.
Outcome save_custom_skill(const std::string& name, const std::string& content);

// Removes the file ~/.varno/skills/<name>.md.
Outcome delete_custom_skill(const std::string& name);

}  // namespace varno
