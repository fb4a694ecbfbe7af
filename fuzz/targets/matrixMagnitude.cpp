// matrixMagnitude: full matrices of up to 1024 elements, sparse ones of any row count.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"matrixMagnitude", 64, 1024, 128, {}, 16u << 20};
    return p;
}
