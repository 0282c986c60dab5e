#pragma once

#include <filesystem>
#include <optional>

namespace varno {

// The user's home folder: HOME when set and not empty, else the current user's entry in
// the user database. Nothing when neither gives one.
std::optional<std::filesystem::path> home_folder();

}  // namespace varno
