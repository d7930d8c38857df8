// Which characters a quoted name in a message spells as \u{hex}.
//
// Messages quote names so that a reader sees exactly what the name holds:
// anything invisible or ambiguous on screen is escaped rather than written
// raw. That is every control, format, surrogate, private-use and unassigned
// code point, the line and paragraph separators, every space separator but
// U+0020, and every Grapheme_Extend character (which would otherwise fuse
// with the quote or the character before it).
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

bool is_escaped_in_quotes(char32_t c);

// Appends `text` between double quotes, with `"`, `\`, tab, CR, LF and NUL
// escaped as \", \\, \t, \r, \n, \0, and every other character for which
// is_escaped_in_quotes holds, and every malformed UTF-8 sequence, as \u{hex}
// (lower-case hex; U+FFFD for a malformed sequence). YAML and JSON reading
// errors both describe a string this way.
void append_quoted_for_message(std::string& out, std::string_view text);

// The same, as a new text.
std::string quoted_for_message(std::string_view text);

}  // namespace tarvex
