// Delimited field extraction.
#include "orustr.h"

#include <algorithm>

void ExtractBetween(std::u16string_view Source, std::u16string_view LeftDelim, std::u16string_view RightDelim,
                    std::u16string& Between, std::u16string& Rest) {
    Between.clear();
    // An empty delimiter is never found, as a text search for nothing finds nothing.
    const size_t left = LeftDelim.empty() ? std::u16string_view::npos : Source.find(LeftDelim);
    if (left == std::u16string_view::npos) {
        Rest = Source;
        return;
    }
    const std::u16string_view after = Source.substr(left + LeftDelim.size());
    const size_t right = RightDelim.empty() ? std::u16string_view::npos : after.find(RightDelim);
    if (right == std::u16string_view::npos) {
        // The rest starts where a closing delimiter found at position 0 would have ended.
        Rest = after.substr(std::min(after.size(), RightDelim.empty() ? 0 : RightDelim.size() - 1));
        return;
    }
    Between = after.substr(0, right);
    Rest = after.substr(right + RightDelim.size());
}
