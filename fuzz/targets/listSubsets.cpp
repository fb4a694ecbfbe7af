// listSubsets: the output is the work; the host's 16 MiB limit per array bounds it.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"listSubsets", 4, 16, 8, {}, 16u << 20};
    return p;
}
