// groupIsoFit: vectors of up to 512 elements, groups of any length.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"groupIsoFit", 64, 512, 64, {}, 16u << 20};
    return p;
}
