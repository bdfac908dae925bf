#pragma once
// Reading request targets exactly as they arrived on the wire.
#include <string>
#include <utility>
#include <vector>

namespace cloudsim {

struct QueryItem {
    std::string name;      // decoded
    std::string value;     // decoded bytes
    std::string rawValue;  // as sent
    bool bare = false;     // sent as a name alone, without "="
};

struct Target {
    std::string path;      // decoded path without the leading "/"
    std::string rawQuery;  // everything after the first "?", as sent
    std::vector<QueryItem> items;
    bool wellFormed = true;  // false when an escape sequence was broken
};

// Splits "/a/b?x=1&y=%2B" into path and items. "+" stays "+": the clients
// percent-encode what must not be read as a space.
Target ParseTarget(const std::string& target);
// Decodes %XX escapes; *ok becomes false on a broken escape.
std::string PercentDecode(const std::string& text, bool* ok);
// Encodes every byte except A-Z a-z 0-9 - . _ ~ as %XX (upper-case digits).
std::string PercentEncode(const std::string& bytes);
// UTF-8 to Latin-1 bytes; code points above U+00FF become "?".
std::string Utf8ToLatin1(const std::string& utf8);
// Escapes & < > " ' for text and attribute values of the simulator's HTML pages.
std::string Html(const std::string& text);

}  // namespace cloudsim
