// Which characters a quoted name in a message spells as \u{hex}.
//
// Messages quote names so that a reader sees exactly what the name holds:
// anything invisible or ambiguous on screen is escaped rather than written
// raw. That is every control, format, surrogate, private-use and unassigned
// code point, the line and paragraph separators, every space separator but
// U+0020, and every Grapheme_Extend character (which would otherwise fuse
// with the quote or the character before it).
#pragma once

namespace tarvex {

bool is_escaped_in_quotes(char32_t c);

}  // namespace tarvex
