#include "text/utf.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace quarrow {
namespace {

constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kLowSurrogateLast = 0xDFFF;
// decodeUtf8Escaped maps byte b to kEscapeBase + b; only 0x80..0xFF occur.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kEscapeFirst = kEscapeBase + 0x80;
constexpr char16_t kEscapeLast = kEscapeBase + 0xFF;
constexpr char16_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(char16_t unit) {
  return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst;
}

bool isLowSurrogate(char16_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Eight bytes as one word, to test them for ASCII at once. The compiler
// turns the shifts into one load.
std::uint64_t loadWord(const unsigned char* p) {
  return static_cast<std::uint64_t>(p[0]) |
         (static_cast<std::uint64_t>(p[1]) << 8) |
         (static_cast<std::uint64_t>(p[2]) << 16) |
         (static_cast<std::uint64_t>(p[3]) << 24) |
         (static_cast<std::uint64_t>(p[4]) << 32) |
         (static_cast<std::uint64_t>(p[5]) << 40) |
         (static_cast<std::uint64_t>(p[6]) << 48) |
         (static_cast<std::uint64_t>(p[7]) << 56);
}

// The number of ASCII bytes at the start of p[0..size). Headers are mostly
// ASCII, so both passes take runs of it at once.
std::size_t asciiRunLength(const unsigned char* p, std::size_t size) {
  std::size_t i = 0;
  while (size - i >= 8 && (loadWord(p + i) & kHighBits) == 0) {
    i += 8;
  }
  while (i < size && p[i] < 0x80) {
    ++i;
  }
  return i;
}

// The length of the well-formed sequence that starts at p, or 0 when none
// does. The second byte's range depends on the lead byte: that is what
// excludes overlong forms (E0, F0), encoded surrogates (ED) and code points
// above U+10FFFF (F4); C0, C1 and F5..FF never lead.
std::size_t sequenceLength(const unsigned char* p, std::size_t available) {
  unsigned char lead = p[0];
  if (lead < 0x80) {
    return 1;
  }
  if (lead < 0xC2) {
    return 0;
  }
  if (lead < 0xE0) {
    return available >= 2 && isContinuation(p[1]) ? 2 : 0;
  }
  if (lead < 0xF0) {
    if (available < 3 || !isContinuation(p[2])) {
      return 0;
    }
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return p[1] >= low && p[1] <= high ? 3 : 0;
  }
  if (lead < 0xF5) {
    if (available < 4 || !isContinuation(p[2]) || !isContinuation(p[3])) {
      return 0;
    }
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= low && p[1] <= high ? 4 : 0;
  }
  return 0;
}

// The code point of a sequence that sequenceLength accepted.
char32_t decodeSequence(const unsigned char* p, std::size_t length) {
  auto bits = [p](std::size_t i) { return static_cast<char32_t>(p[i] & 0x3F); };
  switch (length) {
  case 1:
    return p[0];
  case 2:
    return (static_cast<char32_t>(p[0] & 0x1F) << 6) | bits(1);
  case 3:
    return (static_cast<char32_t>(p[0] & 0x0F) << 12) | (bits(1) << 6) |
           bits(2);
  default:
    return (static_cast<char32_t>(p[0] & 0x07) << 18) | (bits(1) << 12) |
           (bits(2) << 6) | bits(3);
  }
}

// Writes one code point as UTF-16, a pair above U+FFFF; returns the end.
char16_t* putUtf16(char16_t* out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    *out++ = static_cast<char16_t>(codePoint);
    return out;
  }
  codePoint -= 0x10000;
  *out++ = static_cast<char16_t>(kHighSurrogateFirst + (codePoint >> 10));
  *out++ = static_cast<char16_t>(kLowSurrogateFirst + (codePoint & 0x3FF));
  return out;
}

// Appends one code point as UTF-8. A surrogate code point takes the
// three-byte form like any other below U+10000 (generalised UTF-8).
void putUtf8(std::string& out, char32_t codePoint) {
  auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (codePoint < 0x80) {
    out.push_back(byte(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(byte(0xC0 | (codePoint >> 6)));
    out.push_back(byte(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(byte(0xE0 | (codePoint >> 12)));
    out.push_back(byte(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(byte(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(byte(0xF0 | (codePoint >> 18)));
    out.push_back(byte(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(byte(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(byte(0x80 | (codePoint & 0x3F)));
  }
}

char32_t combineSurrogates(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high - kHighSurrogateFirst) << 10) |
                    static_cast<char32_t>(low - kLowSurrogateFirst));
}

const unsigned char* unsignedBytes(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Decodes the well-formed sequences of `bytes`. At a byte that starts none,
// `stray(p, available, out)` writes what stands for it through `out` and
// answers how many bytes that took. Never more units than bytes: each
// sequence gives at most one unit per byte, and so must `stray`.
template <typename Stray>
std::u16string decodeLeniently(std::string_view bytes, Stray stray) {
  const unsigned char* p = unsignedBytes(bytes);
  std::size_t size = bytes.size();
  std::u16string text(size, u'\0');
  char16_t* out = text.data();
  std::size_t i = 0;
  while (i < size) {
    std::size_t length = sequenceLength(p + i, size - i);
    if (length == 0) {
      i += stray(p + i, size - i, out);
    } else {
      out = putUtf16(out, decodeSequence(p + i, length));
      i += length;
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

// Calls `visit(codePoint, lone)` for each code point of `text`: a surrogate
// pair as one, and a lone surrogate as itself with `lone` set. Stops early
// when `visit` answers false; answers whether it went to the end.
template <typename Visit>
bool forEachCodePoint(std::u16string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    bool pair = isHighSurrogate(unit) && i + 1 < text.size() &&
                isLowSurrogate(text[i + 1]);
    char32_t codePoint = pair ? combineSurrogates(unit, text[++i]) : unit;
    bool lone = !pair && (isHighSurrogate(unit) || isLowSurrogate(unit));
    if (!visit(codePoint, lone)) {
      return false;
    }
  }
  return true;
}

// Whether `p` starts the three-byte form of a surrogate, ED A0..BF xx, as
// generalised UTF-8 writes it.
bool isSurrogateForm(const unsigned char* p, std::size_t available) {
  return available >= 3 && p[0] == 0xED && p[1] >= 0xA0 &&
         isContinuation(p[1]) && isContinuation(p[2]);
}

// Appends one code point as showUtf16 shows it; `escape` for one that is no
// character (a lone surrogate, a stray byte).
void putShown(std::string& out, char32_t codePoint, bool escape,
              ShownForm form) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  if (escape || codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
      out += kHexDigits[(codePoint >> shift) & 0xF];
    }
  } else if (form == ShownForm::JsonString &&
             (codePoint == U'"' || codePoint == U'\\')) {
    out += '\\';
    out += static_cast<char>(codePoint);
  } else {
    putUtf8(out, codePoint);
  }
}

// The first pass of the strict decoder: checks every sequence and counts
// the UTF-16 units the second pass will write.
std::optional<std::size_t> countStrictUnits(std::string_view bytes) {
  const unsigned char* p = unsignedBytes(bytes);
  std::size_t size = bytes.size();
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < size) {
    std::size_t ascii = asciiRunLength(p + i, size - i);
    i += ascii;
    units += ascii;
    if (i == size) {
      break;
    }
    std::size_t length = sequenceLength(p + i, size - i);
    if (length == 0) {
      return std::nullopt;
    }
    i += length;
    units += length == 4 ? 2 : 1;
  }
  return units;
}

}  // namespace

std::optional<std::u16string> decodeUtf8Strict(std::string_view bytes) {
  std::optional<std::size_t> units = countStrictUnits(bytes);
  if (!units) {
    return std::nullopt;
  }
  std::u16string text(*units, u'\0');
  const unsigned char* p = unsignedBytes(bytes);
  std::size_t size = bytes.size();
  char16_t* out = text.data();
  std::size_t i = 0;
  // The first pass has checked everything, so this one only converts.
  while (i < size) {
    // A plain loop over a run, so that the compiler widens it with vector
    // instructions.
    std::size_t ascii = asciiRunLength(p + i, size - i);
    for (std::size_t k = 0; k < ascii; ++k) {
      out[k] = p[i + k];
    }
    out += ascii;
    i += ascii;
    if (i == size) {
      break;
    }
    // Past the check, the lead byte alone tells the length.
    std::size_t length = p[i] < 0xE0 ? 2 : p[i] < 0xF0 ? 3 : 4;
    out = putUtf16(out, decodeSequence(p + i, length));
    i += length;
  }
  return text;
}

std::optional<std::string> encodeUtf8Strict(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  bool wellFormed = forEachCodePoint(text, [&](char32_t codePoint, bool lone) {
    putUtf8(bytes, codePoint);
    return !lone;
  });
  if (!wellFormed) {
    return std::nullopt;
  }
  return bytes;
}

std::u16string decodeUtf8Escaped(std::string_view bytes) {
  return decodeLeniently(
      bytes,
      [](const unsigned char* p, std::size_t, char16_t*& out) -> std::size_t {
        *out++ = static_cast<char16_t>(kEscapeBase + p[0]);
        return 1;
      });
}

void encodeUtf8EscapedTo(std::string& bytes, std::u16string_view text) {
  // Paths are mostly ASCII: those units are copied in one pass into room
  // made once (a buffer used again needs no new room), without the
  // per-unit growth checks of the general loop.
  const char16_t* const in = text.data();
  const std::size_t size = text.size();
  bytes.resize(size);
  // Kept in locals: a store through `out` could change anything else in
  // the compiler's eyes, and would make it load them again for each unit.
  char* const out = bytes.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time where the machine has vector instructions.
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; size - i >= 8; i += 8) {
    const __m128i units =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii),
                                          _mm_setzero_si128())) != 0xFFFF) {
      break;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(units, units));
  }
#endif
  for (; i < size && in[i] < 0x80; ++i) {
    out[i] = static_cast<char>(in[i]);
  }
  bytes.resize(i);
  for (; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() &&
        isLowSurrogate(text[i + 1])) {
      putUtf8(bytes, combineSurrogates(unit, text[i + 1]));
      ++i;
    } else if (unit >= kEscapeFirst && unit <= kEscapeLast) {
      bytes.push_back(static_cast<char>(unit - kEscapeBase));
    } else {
      putUtf8(bytes, unit);
    }
  }
}

std::string encodeUtf8Escaped(std::u16string_view text) {
  std::string bytes;
  encodeUtf8EscapedTo(bytes, text);
  return bytes;
}

std::string showUtf16(std::u16string_view text, ShownForm form) {
  std::string bytes;
  bytes.reserve(text.size());
  forEachCodePoint(text, [&](char32_t codePoint, bool lone) {
    putShown(bytes, codePoint, lone, form);
    return true;
  });
  return bytes;
}

std::string showBytes(std::string_view bytes, ShownForm form) {
  const unsigned char* p = unsignedBytes(bytes);
  std::size_t size = bytes.size();
  std::string shown;
  shown.reserve(size);
  std::size_t i = 0;
  while (i < size) {
    std::size_t length = sequenceLength(p + i, size - i);
    if (length != 0) {
      putShown(shown, decodeSequence(p + i, length), false, form);
    } else if (isSurrogateForm(p + i, size - i)) {
      length = 3;
      putShown(shown, decodeSequence(p + i, length), true, form);
    } else {
      length = 1;
      putShown(shown, kEscapeBase + p[i], true, form);
    }
    i += length;
  }
  return shown;
}

std::string encodeUtf8Generalized(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  forEachCodePoint(text, [&](char32_t codePoint, bool) {
    putUtf8(bytes, codePoint);
    return true;
  });
  return bytes;
}

std::u16string decodeUtf8Generalized(std::string_view bytes) {
  return decodeLeniently(bytes,
                         [](const unsigned char* p, std::size_t available,
                            char16_t*& out) -> std::size_t {
                           // ED A0..BF xx: a surrogate on its own, as encoding
                           // wrote it.
                           if (isSurrogateForm(p, available)) {
                             out = putUtf16(out, decodeSequence(p, 3));
                             return 3;
                           }
                           *out++ = kReplacementCharacter;
                           return 1;
                         });
}

int hexDigitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') {
    return unit - u'0';
  }
  if (unit >= u'a' && unit <= u'f') {
    return unit - u'a' + 10;
  }
  if (unit >= u'A' && unit <= u'F') {
    return unit - u'A' + 10;
  }
  return -1;
}

}  // namespace quarrow
