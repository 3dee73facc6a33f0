#ifndef LOOMFIX_TESTS_FAKEPHONE_H
#define LOOMFIX_TESTS_FAKEPHONE_H

#include <plist/plist.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// An owned property-list node.
using PlistPtr = std::unique_ptr<void, void (*)(plist_t)>;
PlistPtr ownPlist(plist_t node);
// The text of a string node; "" for any other node or none.
std::string plistString(plist_t node);
// The XML form of a property list.
std::string plistXml(plist_t node);

// The phone's end of one service connection.
class FakeConnection {
public:
    explicit FakeConnection(int fd) : fd(fd) {}

    bool readExact(void *buffer, size_t length);
    bool writeAll(const void *buffer, size_t length);
    // A property list framed by its length as 4 bytes big-endian, as lockdownd,
    // the notification proxy and the device-link services frame them; null at
    // the end of the stream or on a malformed frame.
    plist_t readPlist();
    bool writePlist(plist_t plist);

private:
    int fd;
};

struct PhoneState;

// A fake iPhone behind a fake usbmuxd on a unix socket of its own, which the
// real libimobiledevice reaches through USBMUXD_SOCKET_ADDRESS, which the
// first FakePhone of the process sets: make one before the first call into
// the device library. It speaks usbmux, lockdownd without
// pairing or TLS, the notification proxy and the part of AFC that the sync
// lock and the device files need, and answers every request, so that the
// library never waits for its 30 s timeout.
class FakePhone {
public:
    using ServiceHandler = std::function<void(FakeConnection &)>;

    // The phone starts detached, with the values of a paired iOS 12 device:
    // ProductVersion, DeviceName "Fake iPhone", TrustedHostAttached true, ...
    explicit FakePhone(const std::string &udid);
    ~FakePhone();
    FakePhone(const FakePhone &) = delete;
    FakePhone &operator=(const FakePhone &) = delete;

    const std::string &udid() const;
    // Plugs the phone in: listed, and announced to every event listener.
    void attach();
    // Unplugs it: announced, and every open service connection is cut.
    void detach();

    // A lockdownd value of the global domain (empty domain) or of a named
    // domain; takes the node, null removes the key.
    void setValue(const std::string &domain, const std::string &key, plist_t value);
    // usbmux then refuses every connection to the phone's services.
    void refuseConnections(bool refuse);
    // A further service that lockdownd starts, run on its own thread for
    // every connection (the backup service: installBackupScript).
    void addService(const std::string &name, ServiceHandler handler);

    // AFC: a file on the phone.
    void putFile(const std::string &path, const std::string &bytes);
    // AFC: the name/value list that file info answers for the path, in place
    // of the file's own (an odd count makes a malformed list).
    void setFileInfo(const std::string &path, const std::vector<std::string> &fields);
    // AFC: answers of the coming exclusive lock requests; 0 once used up.
    void setLockReplies(const std::vector<uint64_t> &codes);

    // Notification proxy: sends the notification to every client observing it.
    void relayNotification(const std::string &name);

    // What the phone was asked, in order: "start SERVICE", "observe NAME",
    // "post NAME", "afc open PATH MODE", "afc lock OPERATION", "afc close",
    // "afc info PATH", "afc read LENGTH".
    std::vector<std::string> events() const;
    // Adds events of the phone's scripted services; safe to call after the
    // phone is gone, when it records nothing.
    std::function<void(const std::string &)> eventRecorder() const;
    bool waitForEvent(const std::string &event, std::chrono::milliseconds timeout) const;
    // Waits until the library listens for device events.
    static bool waitForListener(std::chrono::milliseconds timeout);

private:
    std::shared_ptr<PhoneState> state;
};

} // namespace testsupport

#endif
