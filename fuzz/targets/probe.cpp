// The probe plug-in, to check the harness itself: its actions include a leak.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"probe", 4, 16, 8, {}, 16u << 20};
    return p;
}
