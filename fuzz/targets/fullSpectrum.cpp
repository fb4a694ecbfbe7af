// fullSpectrum: orders up to 24.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"fullSpectrum", 24, 576, 32, {}, 16u << 20};
    return p;
}
