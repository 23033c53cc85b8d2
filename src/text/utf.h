#ifndef QUARROW_TEXT_UTF_H_
#define QUARROW_TEXT_UTF_H_

#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// Decodes well-formed UTF-8 into UTF-16: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no truncated sequence or stray
// continuation byte. U+0000, noncharacters and a leading byte-order mark are
// kept. Returns nothing when the input is ill-formed. An empty input gives
// an empty text; callers that refuse empty text test that themselves.
std::optional<std::u16string> decodeUtf8Strict(std::string_view bytes);

// Encodes well-formed UTF-16 as UTF-8. Returns nothing when the text holds
// an unpaired surrogate.
std::optional<std::string> encodeUtf8Strict(std::u16string_view text);

// Decodes bytes that are meant to be UTF-8 without losing any: each byte that
// is not part of a well-formed sequence becomes the lone surrogate
// U+DC00 + byte. Used for POSIX arguments and native path bytes.
std::u16string decodeUtf8Escaped(std::string_view bytes);

// The inverse of decodeUtf8Escaped: a lone surrogate U+DC80..U+DCFF becomes
// the single byte (unit - 0xDC00); any other lone surrogate becomes its
// three-byte generalised UTF-8 form. Never fails.
std::string encodeUtf8Escaped(std::u16string_view text);
// The same into `bytes`, which is replaced; its storage is reused.
void encodeUtf8EscapedTo(std::string& bytes, std::u16string_view text);

// How text is shown: as text, or inside the quotes of a JSON string, where
// the quotation mark and the backslash take escapes too.
enum class ShownForm { Text, JsonString };

// UTF-16 as UTF-8 for showing: a control character (U+0000 to U+001F, U+007F
// to U+009F) or a lone surrogate becomes a backslash, "u" and four
// lower-case hex digits, so the result is always well-formed and printable.
// Everything else is encoded as it is.
std::string showUtf16(std::u16string_view text, ShownForm form);
inline std::string encodeUtf8Shown(std::u16string_view text) {
  return showUtf16(text, ShownForm::Text);
}

// Bytes meant to be UTF-8 (POSIX names and messages) as showUtf16 shows
// text: well-formed sequences as their characters, the three-byte form of a
// surrogate (ED A0 80 to ED BF BF) as that surrogate's escape, never paired
// with a neighbour, and each byte that starts neither as the escape of
// U+DC00 + byte, as decodeUtf8Escaped takes it.
std::string showBytes(std::string_view bytes, ShownForm form);

// UTF-16 as UTF-8 that keeps lone surrogates, each in its three-byte form
// (ED A0 80 to ED BF BF), and back: every UTF-16 text round-trips. How
// wide command-line arguments reach code that works in bytes. Decoding takes
// any other byte that is not well-formed UTF-8 as U+FFFD.
std::string encodeUtf8Generalized(std::u16string_view text);
std::u16string decodeUtf8Generalized(std::string_view bytes);

// The value of a hexadecimal digit of either case, or -1.
int hexDigitValue(char16_t unit);

}  // namespace quarrow

#endif  // QUARROW_TEXT_UTF_H_
