#pragma once

#include <filesystem>
#include <optional>

namespace varno {

// The user's home folder: HOME when set and not empty, else the current user's entry in
// the user database. Nothing when neither gives one.
std::optional<std::filesystem::path> home_folder();

// The base that settings paths are built on: the home folder, or the empty path (so the
// paths built on it become relative to the working folder) when there is none.
std::filesystem::path home_base();

}  // namespace varno
