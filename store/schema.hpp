#pragma once

#include "store/sqlite_handle.hpp"

namespace varno {

// The schema version this program writes (PRAGMA user_version).
int current_schema_version();

// Brings the database from its version up to `target` (at most current_schema_version()),
// all steps in one transaction. A file from a newer program is left as it is and refused.
void migrate(sqlite::Database& db, int target);

}  // namespace varno
