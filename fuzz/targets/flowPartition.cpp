// flowPartition: networks of up to 24 nodes and 96 arcs keep Dinic's work small.
#include "decoder.h"

const fuzz::Profile& fuzz::profile() {
    static const Profile p{"flowPartition", 24, 576, 96, {}, 16u << 20};
    return p;
}
