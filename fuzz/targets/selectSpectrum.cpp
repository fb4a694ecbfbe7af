// selectSpectrum: orders up to 24, options records with and without each of
// their fields.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"selectSpectrum", 24, 576, 32, {"range", "abstol", "jobz"}, 16u << 20};
    return p;
}
