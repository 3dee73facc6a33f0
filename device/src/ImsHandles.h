#ifndef QUELT_IMS_IMSHANDLES_H
#define QUELT_IMS_IMSHANDLES_H

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <cstdio>
#include <memory>
#include <type_traits>

namespace quelt {
namespace ims {

// Owners of the device library's handles, of property-list nodes and of open
// files: each is freed with its owner, on every path.

struct DeviceFree {
    void operator()(idevice_t device) const { idevice_free(device); }
};
using DeviceOwner = std::unique_ptr<std::remove_pointer_t<idevice_t>, DeviceFree>;

struct LockdowndClientFree {
    void operator()(lockdownd_client_t client) const { lockdownd_client_free(client); }
};
using LockdowndClientOwner = std::unique_ptr<std::remove_pointer_t<lockdownd_client_t>, LockdowndClientFree>;

struct ServiceDescriptorFree {
    void operator()(lockdownd_service_descriptor_t descriptor) const
    {
        lockdownd_service_descriptor_free(descriptor);
    }
};
using ServiceDescriptorOwner =
    std::unique_ptr<std::remove_pointer_t<lockdownd_service_descriptor_t>, ServiceDescriptorFree>;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistOwner = std::unique_ptr<void, PlistFree>;

struct FileClose {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FileOwner = std::unique_ptr<FILE, FileClose>;

} // namespace ims
} // namespace quelt

#endif
