// Text read from an input file as an error line may show it on a terminal. A control character in it
// (C0, DEL or C1) would be obeyed by the terminal, so an entry holding an escape sequence could move
// the cursor, retitle or clear the window; here each is written as \xNN instead (a C1 control, in
// UTF-8 two bytes, as \u0080 to \u009F), and so is every byte that is no part of a UTF-8 character,
// since a terminal that reads Latin-1 takes the bytes 0x80 to 0x9F for C1 controls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` as it is safe to show: its first `characters` characters (a stray byte counts as one) with
// control characters and bytes outside UTF-8 quoted, and "..." when some were left out.
std::string ShownText(std::string_view text, size_t characters = std::string_view::npos);
