/*
 * Replaces reserved characters one for one in a copy, so the length stays the same; different
 * names can become equal, as "a:b" and "a?b" both give "a_b".
 */
#include "core/file_name.h"

namespace lumora {

std::string sanitize_file_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace lumora
