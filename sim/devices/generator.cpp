// The generator modules not modelled yet (EFT, surge, common mode, ESD, short disturbance): they answer
// discovery, the module protocol and the plain acknowledgements with the device's default answers, and with
// reply texts a test sets.
#include "sim/devices.h"

namespace nebsim {

constexpr unsigned GENERATOR_TRAITS = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH;

extern const DeviceKind EFT_KIND = {
    .family = FAMILY_EFT, .name = "eft", .aliases = "", .address = FAMILY_EFT << 4, .traits = GENERATOR_TRAITS,
    .version = "3.02", .serial = 812, .info = "EXT-NEB7200 F5 5kV", .stat = "1 0 0 0 1 0", .recei = "",
    .make = MakeDevice<Device>};

extern const DeviceKind SURGE_KIND = {
    .family = FAMILY_SURGE, .name = "surge", .aliases = "", .address = FAMILY_SURGE << 4, .traits = GENERATOR_TRAITS,
    .version = "2.00", .serial = 640, .info = "EXT-NEB7200 S", .stat = "1 0 0 0 0 0", .recei = "4000 2000",
    .make = MakeDevice<Device>};

extern const DeviceKind CM_KIND = {
    .family = FAMILY_CM, .name = "cm", .aliases = "", .address = FAMILY_CM << 4, .traits = GENERATOR_TRAITS,
    .version = "1.00", .serial = 77, .info = "EXT-NEB7200 C", .stat = "1 0 0 0 0", .recei = "",
    .make = MakeDevice<Device>};

extern const DeviceKind ESD_KIND = {
    .family = FAMILY_ESD, .name = "esd", .aliases = "", .address = FAMILY_ESD << 4, .traits = GENERATOR_TRAITS,
    .version = "1.30", .serial = 22, .info = "EXT-NEB7200 E", .stat = "000", .recei = "",
    .make = MakeDevice<Device>};

extern const DeviceKind CSHORT_KIND = {
    .family = FAMILY_CSHORT, .name = "cshort", .aliases = "shortdisturbance", .address = FAMILY_CSHORT << 4,
    .traits = GENERATOR_TRAITS, .version = "1.00", .serial = 33, .info = "EXT-NEB7200 CShort", .stat = "1 0",
    .recei = "0 0 0 0 0", .make = MakeDevice<Device>};

}  // namespace nebsim
