/*
 * Shortens long text for use in messages.
 */
#include "engine/json_parse.h"

namespace engine {

std::string shortened(std::string_view text, std::size_t keep) {
  if (text.size() <= keep) return std::string(text);
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a character's
  // first byte.
  std::size_t cut = keep;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

std::string quoteForMessage(std::string_view text, std::size_t keep) {
  if (text.size() <= keep) return "'" + std::string(text) + "'";
  return "'" + shortened(text, keep) + "' (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace engine
