// listMultisets: the output is the work; the host's 16 MiB limit per array bounds it.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"listMultisets", 4, 16, 8, {}, 16u << 20};
    return p;
}
