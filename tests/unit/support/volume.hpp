#pragma once

#include <gtest/gtest.h>

// Cases at the product's real size bounds (16 MiB bodies, millions of JSON values) cost twenty
// times as much under a sanitizer, where every copy and allocation is checked. The code they go
// through runs under the sanitizers in every smaller case; only the count at the bound itself
// is left to the release build, which runs them. A sanitizer build reports them skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNO_VOLUME_CASE() GTEST_SKIP() << "a volume case: it runs in the release build"
#else
#define VARNO_VOLUME_CASE() static_cast<void>(0)
#endif
