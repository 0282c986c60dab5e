#pragma once

#include <string>

#include "core/outcome.hpp"
#include "host/shell/reply.hpp"

namespace varno {

// The native dialogs, implemented by each shell. Every request is answered exactly once,
// from any thread; a cancelled dialog answers null. `options` is the page's argument
// object as given ({directory, multiple, title, defaultPath, filters, ...}).
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Answers a path, an array of paths when `multiple` is set, or null.
  virtual void open(const Json& options, Reply reply) = 0;
  // Answers a path or null.
  virtual void save(const Json& options, Reply reply) = 0;
  // Shows `text` and answers null once it is dismissed.
  virtual void message(const std::string& text, const Json& options, Reply reply) = 0;
};

}  // namespace varno
