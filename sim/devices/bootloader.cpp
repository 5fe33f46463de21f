// The loader of a module's second processor: at its own address only while a SEND "u" to a module has opened
// it, it answers as a module without firmware of its own does, until the image it takes is loaded.
#include "sim/devices.h"

namespace nebsim {

extern const DeviceKind SECOND_KIND = {
    .family = FAMILY_SECOND, .name = "second", .aliases = "", .address = 0x05,
    .traits = DEV_BLOCKS | DEV_BOOT_SWITCH | DEV_ON_REQUEST, .version = "", .serial = 0, .info = "", .stat = "",
    .recei = "", .make = MakeDevice<Device>};

}  // namespace nebsim
