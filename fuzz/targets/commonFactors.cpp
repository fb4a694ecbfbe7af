// commonFactors: sparse matrices of up to 128 stored values, any row count.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"commonFactors", 64, 1024, 128, {}, 16u << 20};
    return p;
}
