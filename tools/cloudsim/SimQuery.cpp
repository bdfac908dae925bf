/*
 * Splits request targets into path and query items and converts text between the encodings the
 * simulator checks. ParseTarget cuts the target at its first "?", percent-decodes the path and
 * each name and value with PercentDecode, and keeps every value's raw form beside the decoded one,
 * so callers can compare what was sent with PercentEncode's canonical form. A single flag per
 * target records whether any escape was broken. Utf8ToLatin1 and Html shape text for signatures
 * and for the simulator's HTML pages.
 */
#include "SimQuery.h"

namespace cloudsim {

// Value of one hex digit of either case, or -1 for any other character, which the caller treats as
// a broken escape.
static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& text, bool* ok) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two hex digits after it; the bounds checks make a '%' near the end count as
        // broken rather than read past the text.
        if (text[i] == '%') {
            int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            // A broken escape such as "%4" at the end or "%zz" keeps the '%' as an ordinary byte
            // and reads on from the next character; only *ok records it, and ok may be null.
            if (hi < 0 || lo < 0) {
                if (ok) *ok = false;
                out += text[i];
                continue;
            }
            // The byte is hi * 16 + lo: "%2B" gives 2 * 16 + 11 = 43, the byte '+'; then the two
            // digits are skipped.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string PercentEncode(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // The unreserved set kept as is; every other byte, including '+', space and bytes of 0x80
        // and up, becomes an escape.
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits then low four: byte 0x2B becomes "%2B", always with upper-case hex
            // digits.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = 0x10000;  // outside Latin-1 whatever follows
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = 0x10000;
            n = 4;
        } else {
            // A stray continuation byte, or a two-byte lead with nothing after it, yields one "?"
            // and moves on by one byte.
            cp = 0x10000;
        }
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += n;
    }
    return out;
}

std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

Target ParseTarget(const std::string& target) {
    Target t;
    // Only the first "?" splits: "/a?b?c" gives path "a" and raw query "b?c".
    std::string rawPath = target;
    size_t q = target.find('?');
    if (q != std::string::npos) {
        rawPath = target.substr(0, q);
        t.rawQuery = target.substr(q + 1);
    }
    bool ok = true;
    // The path is decoded before its leading slashes are stripped, so an escaped "%2F" at the
    // start is stripped too.
    t.path = PercentDecode(rawPath, &ok);
    while (!t.path.empty() && t.path[0] == '/') t.path.erase(0, 1);
    if (!t.rawQuery.empty()) {
        size_t start = 0;
        // Using "<=" lets an empty piece after a trailing or doubled "&" still become an item:
        // "x=1&" yields "x" and a bare item with an empty name.
        while (start <= t.rawQuery.size()) {
            size_t end = t.rawQuery.find('&', start);
            if (end == std::string::npos) end = t.rawQuery.size();
            std::string pair = t.rawQuery.substr(start, end - start);
            QueryItem item;
            size_t eq = pair.find('=');
            std::string rawName = eq == std::string::npos ? pair : pair.substr(0, eq);
            item.rawValue = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            // bare is set only when the piece has no "=": "x=" gives an empty value that is not
            // bare, "x" gives a bare one.
            item.bare = eq == std::string::npos;
            item.name = PercentDecode(rawName, &ok);
            item.value = PercentDecode(item.rawValue, &ok);
            t.items.push_back(item);
            start = end + 1;
        }
    }
    // One ok flag covers the path and every name and value, so a single broken escape anywhere
    // marks the whole target.
    t.wellFormed = ok;
    return t;
}

}  // namespace cloudsim
