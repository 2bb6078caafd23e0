#include "compiler/cBuildVersion.h"

#include "platform/TextUtil.h"

void TBuildVersion::Increment() {
    if (!Enabled)
        return;
    if (++Build > Rollover) {
        Build = 0;
        if (++Release > Rollover) {
            Release = 0;
            if (++Minor > Rollover) {
                Minor = 0;
                if (++Major > Rollover)
                    Major = 0;
            }
        }
    }
}

std::string TBuildVersion::Text() const {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Release) +
           "." + std::to_string(Build);
}

bool VersionBoxAccepts(std::string_view current, char typed) {
    if (typed == '\b')
        return true;
    // The three odd characters are what the key codes of the arrow and delete keys arrive as.
    const bool extra = typed == '%' || typed == '\'' || typed == '.';
    if (current.size() >= 3)
        return extra;
    return extra || (typed >= '0' && typed <= '9');
}

int32_t VersionBoxValue(std::string_view text) {
    auto v = plat::parseInteger(plat::trimView(text));
    if (!v || *v < 0)
        return 0;
    return *v > 255 ? 255 : static_cast<int32_t>(*v);
}
