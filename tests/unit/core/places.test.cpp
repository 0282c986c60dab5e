/*
 * Checks how places_from_environment turns VARNO_SERVICE_ORIGIN into the service origin: trailing
 * slashes are dropped, and an unset or empty variable gives the default. The default is read
 * first, with the variable unset, and is then the expected value for the rows that name no origin.
 */
#include "core/places.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

struct OriginCase {
  std::optional<const char*> variable;  // VARNO_SERVICE_ORIGIN; nothing: unset
  std::optional<const char*> origin;    // nothing: the build-time default
};

const OriginCase kOrigins[] = {
    {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
    {"https://service.example/", "https://service.example"},
    {"https://service.example///", "https://service.example"},
    {"", std::nullopt},
    {std::nullopt, std::nullopt},
};

TEST(Places, TheServiceOriginIsTheVariableWithoutTrailingSlashesElseTheDefault) {
  std::string fallback;
  {
    testing::ScopedEnv origin("VARNO_SERVICE_ORIGIN", "x");
    unsetenv("VARNO_SERVICE_ORIGIN");
    fallback = places_from_environment().service_origin;
  }
  EXPECT_FALSE(fallback.empty());
  EXPECT_FALSE(fallback.ends_with('/'));
  for (const auto& c : kOrigins) {
    testing::ScopedEnv origin("VARNO_SERVICE_ORIGIN", c.variable.value_or(""));
    // Removed after ScopedEnv has set it: in the other order the row would test an empty variable
    // instead of an unset one.
    if (!c.variable) unsetenv("VARNO_SERVICE_ORIGIN");
    EXPECT_EQ(places_from_environment().service_origin, c.origin.value_or(fallback.c_str()))
        << c.variable.value_or("(unset)");
  }
}

}  // namespace
}  // namespace varno
