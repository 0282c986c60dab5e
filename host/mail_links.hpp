#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// The refusal text for a mailto: address whose query names a parameter attach,
// attachment or attachments (percent-decoded, any case, after any number of leading "amp;"):
// mail clients that honour such a parameter attach a local file to the message. Nothing for
// any other address.
std::optional<std::string> mail_attachment_refusal(std::string_view address);

}  // namespace varno
