// blockSpectrum: packed arrays of up to 1024 elements, so blocks of order up to 32.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"blockSpectrum", 32, 1024, 32, {}, 16u << 20};
    return p;
}
