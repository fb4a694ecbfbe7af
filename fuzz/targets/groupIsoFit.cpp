// groupIsoFit: the dense copy of a sparse b is left to the host after a failed check.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"groupIsoFit", 64, 512, 64, {}, 16u << 20, true};
    return p;
}
