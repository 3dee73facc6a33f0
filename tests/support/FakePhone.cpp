/*
 * Imitates usbmuxd and the phones behind it inside the test process, on a Unix socket that an
 * environment variable points clients to. A client lists or watches phones in usbmux frames; a
 * Connect then turns its socket into a stream to one service, served on the same thread until it
 * ends. lockdownd is reached at a fixed port and opens the ports of the other services. The
 * FakePhone methods called by the test and the service threads meet in PhoneState, under its
 * mutex, and the recorded events let the test wait for what the client does.
 */
#include "FakePhone.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace testsupport {

namespace {

// Upper limit for announced lengths, 16 MiB, so that a broken length field can't lead to a huge
// allocation.
const uint32_t MAX_FRAME = 16u << 20;
const uint16_t LOCKDOWND_PORT = 62078;
const uint16_t FIRST_SERVICE_PORT = 49152;
const char SYSTEM_BUID[] = "FAKE-SYSTEM-BUID";
const char HOST_ID[] = "FAKE-HOST-ID";

// usbmux result numbers
const uint64_t MUX_OK = 0;
const uint64_t MUX_BAD_COMMAND = 1;
const uint64_t MUX_BAD_DEVICE = 2;
const uint64_t MUX_REFUSED = 3;

// AFC operations and answers
const uint64_t AFC_STATUS = 0x01;
const uint64_t AFC_DATA = 0x02;
const uint64_t AFC_GET_FILE_INFO = 0x0A;
const uint64_t AFC_FILE_OPEN = 0x0D;
const uint64_t AFC_FILE_OPEN_RESULT = 0x0E;
const uint64_t AFC_FILE_READ = 0x0F;
const uint64_t AFC_FILE_CLOSE = 0x14;
const uint64_t AFC_FILE_LOCK = 0x1B;
const uint64_t AFC_NOT_FOUND = 8;
const uint64_t AFC_NOT_SUPPORTED = 15;
const uint64_t AFC_READ_ONLY = 1;
const uint64_t AFC_LOCK_EXCLUSIVE = 2;
const char AFC_MAGIC[] = "CFA6LPAA";
// The 8 magic bytes and four 64-bit fields: two lengths at 8 and 16, a number echoed in the reply
// at 24 and the operation at 32.
const size_t AFC_HEADER = 40;

// Owns its node, by default a new dictionary. A null node is legal: it stands for a message that
// didn't arrive, and lookups in it give an empty string or 0.
struct Plist {
    plist_t node;
    explicit Plist(plist_t node = plist_new_dict()) : node(node) {}
    Plist(Plist &&other) noexcept : node(other.node) { other.node = nullptr; }
    ~Plist() { plist_free(node); }
    Plist(const Plist &) = delete;
    Plist &operator=(const Plist &) = delete;

    std::string string(const char *key) const { return plistString(plist_dict_get_item(node, key)); }
    uint64_t number(const char *key) const
    {
        uint64_t value = 0;
        plist_t item = plist_dict_get_item(node, key);
        if (plist_get_node_type(item) == PLIST_UINT)
            plist_get_uint_val(item, &value);
        return value;
    }
    // Takes the value, so a node that belongs to another tree has to be copied first.
    Plist &set(const char *key, plist_t value)
    {
        plist_dict_set_item(node, key, value);
        return *this;
    }
    Plist &operator=(Plist &&other) noexcept
    {
        std::swap(node, other.node);
        return *this;
    }
    // String literals land here, because a const char pointer does not convert to plist_t.
    Plist &set(const char *key, const std::string &value) { return set(key, plist_new_string(value.c_str())); }
};

// Gives 0 when fewer than 8 bytes are left at the offset, so short payloads need no check by the
// caller. Copies in host order, which presumes a little-endian host, as does le64.
uint64_t readLe64(const std::string &bytes, size_t offset)
{
    uint64_t value = 0;
    if (bytes.size() >= offset + 8)
        std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

std::string le64(uint64_t value)
{
    return std::string(reinterpret_cast<const char *>(&value), 8);
}

// The end of the bytes also ends a string that lacks its zero byte.
std::string cString(const std::string &bytes, size_t offset)
{
    if (offset >= bytes.size())
        return "";
    return std::string(bytes.c_str() + offset, strnlen(bytes.data() + offset, bytes.size() - offset));
}

// usbmux frames: a 16-byte little-endian header (length, version, message
// type 8 for property lists, tag), then an XML property list.
bool sendMuxMessage(int fd, uint32_t tag, const Plist &message)
{
    std::string xml = plistXml(message.node);
    const uint32_t plistMessage = 8;
    // The length includes the header: 100 bytes of XML are announced as 116. Answers repeat the
    // tag of their request; announcements use 0.
    uint32_t header[4] = {static_cast<uint32_t>(16 + xml.size()), 1, plistMessage, tag};
    FakeConnection connection(fd);
    return connection.writeAll(header, sizeof header) && connection.writeAll(xml.data(), xml.size());
}

bool sendMuxResult(int fd, uint32_t tag, uint64_t number)
{
    Plist result;
    result.set("MessageType", "Result").set("Number", plist_new_uint(number));
    return sendMuxMessage(fd, tag, result);
}

Plist deviceEntry(const std::string &udid, uint32_t deviceId, const char *messageType)
{
    Plist properties;
    properties.set("ConnectionType", "USB")
        .set("DeviceID", plist_new_uint(deviceId))
        .set("LocationID", plist_new_uint(0))
        .set("ProductID", plist_new_uint(0x12a8))
        .set("SerialNumber", udid);
    Plist entry;
    entry.set("DeviceID", plist_new_uint(deviceId)).set("MessageType", messageType);
    entry.set("Properties", plist_copy(properties.node));
    return entry;
}

// HostID and EscrowBag are all the library takes from a pair record when the
// device asks for neither pairing nor TLS.
Plist pairRecord()
{
    Plist record;
    record.set("HostID", HOST_ID).set("SystemBUID", SYSTEM_BUID);
    record.set("EscrowBag", plist_new_data("fake escrow bag", 15));
    return record;
}

} // namespace

PlistPtr ownPlist(plist_t node)
{
    return PlistPtr(node, plist_free);
}

std::string plistString(plist_t node)
{
    char *value = nullptr;
    if (plist_get_node_type(node) == PLIST_STRING)
        plist_get_string_val(node, &value);
    std::string text = value != nullptr ? value : "";
    free(value);
    return text;
}

std::string plistXml(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string text(xml != nullptr ? xml : "", length);
    plist_to_xml_free(xml);
    return text;
}

bool FakeConnection::readExact(void *buffer, size_t length)
{
    auto *bytes = static_cast<char *>(buffer);
    while (length > 0) {
        // recv may deliver less than asked, hence the loop. A closed connection gives 0 and counts
        // as failure, even after some bytes have arrived.
        ssize_t count = ::recv(fd, bytes, length, 0);
        if (count <= 0)
            return false;
        bytes += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}

bool FakeConnection::writeAll(const void *buffer, size_t length)
{
    auto *bytes = static_cast<const char *>(buffer);
    while (length > 0) {
        // Without MSG_NOSIGNAL a write to a closed connection could raise SIGPIPE besides
        // returning an error.
        ssize_t count = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        bytes += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}

// The caller frees the result. Null covers a closed connection, a length of 0 or above MAX_FRAME,
// and bytes that don't parse; a caller can't tell these apart.
plist_t FakeConnection::readPlist()
{
    uint32_t length = 0;
    if (!readExact(&length, 4))
        return nullptr;
    length = ntohl(length);
    if (length == 0 || length > MAX_FRAME)
        return nullptr;
    std::string bytes(length, '\0');
    if (!readExact(&bytes[0], length))
        return nullptr;
    plist_t node = nullptr;
    plist_from_memory(bytes.data(), length, &node);
    return node;
}

bool FakeConnection::writePlist(plist_t plist)
{
    std::string xml = plistXml(plist);
    uint32_t length = htonl(static_cast<uint32_t>(xml.size()));
    return writeAll(&length, 4) && writeAll(xml.data(), xml.size());
}

// One notification-proxy client and the names it observes.
struct Observer {
    FakeConnection *connection;
    std::set<std::string> names;
};

// Shared through shared_ptr by the test's FakePhone, the mux and the threads serving this phone,
// so it outlives the FakePhone while a connection is still being served. The mutex guards the
// members that can change; udid and deviceId are constant and read without it.
struct PhoneState {
    explicit PhoneState(const std::string &udid, uint32_t deviceId);

    // Locks the mutex, which is not recursive, so no caller may hold it.
    void record(const std::string &event);
    // Runs one service connection; false when the port is not open.
    bool serve(uint16_t port, int fd, uint32_t tag);
    void cutConnections();

    void lockdownd(FakeConnection &connection);
    Plist lockdowndAnswer(const Plist &request);
    Plist getValue(const Plist &request);
    void notificationProxy(FakeConnection &connection);
    void afcService(FakeConnection &connection);
    std::pair<uint64_t, std::string> afcAnswer(uint64_t operation, const std::string &payload);

    const std::string udid;
    const uint32_t deviceId;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool attached = false;
    bool refusing = false;
    // Maps a domain name to its dictionary of values; the empty name is the domain used when a
    // request names none.
    Plist domains;
    std::map<std::string, FakePhone::ServiceHandler> services;
    std::map<uint16_t, std::string> ports;
    uint16_t nextPort = FIRST_SERVICE_PORT;
    std::set<int> openConnections;
    std::vector<Observer *> observers;
    std::map<std::string, std::string> files;
    std::map<std::string, std::vector<std::string>> fileInfos;
    std::map<uint64_t, std::pair<std::string, size_t>> openFiles;
    uint64_t nextHandle = 1;
    // Taken from the front, one per exclusive lock request; when empty, locks succeed.
    std::deque<uint64_t> lockReplies;
    std::vector<std::string> events;
};

namespace {

// The fake usbmuxd: one listening socket for the whole process, one thread
// per client connection. It is never destroyed, because the device library's
// event thread stays connected to it until the process ends.
class FakeMux {
public:
    // The first call creates the socket and sets the environment variable, so it has to happen
    // before the device library looks for usbmuxd.
    static FakeMux &instance()
    {
        static FakeMux *mux = new FakeMux;
        return *mux;
    }

    // Every phone gets a new id, so two phones with the same udid stay distinct.
    uint32_t newDeviceId()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return nextDeviceId++;
    }
    void add(const std::shared_ptr<PhoneState> &phone)
    {
        std::lock_guard<std::mutex> lock(mutex);
        phones.push_back(phone);
    }
    void remove(const std::shared_ptr<PhoneState> &phone)
    {
        std::lock_guard<std::mutex> lock(mutex);
        phones.erase(std::remove(phones.begin(), phones.end(), phone), phones.end());
    }
    void announce(const std::shared_ptr<PhoneState> &phone, bool attached);
    bool waitForListener(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return listenerSeen.wait_for(lock, timeout, [this] { return !listeners.empty(); });
    }

private:
    FakeMux();
    void acceptLoop();
    void serveClient(int fd);
    bool readMessage(int fd, uint32_t &tag, Plist &message);
    std::shared_ptr<PhoneState> findAttached(uint32_t deviceId);

    std::string folder;
    std::string socketPath;
    int listenFd = -1;
    // Guards phones, listeners and nextDeviceId. Where both are needed it is locked before a
    // phone's mutex, and the phone methods release theirs before calling in here; the reverse
    // order could deadlock.
    std::mutex mutex;
    std::condition_variable listenerSeen;
    std::vector<std::shared_ptr<PhoneState>> phones;
    std::set<int> listeners;
    uint32_t nextDeviceId = 1;
};

FakeMux::FakeMux()
{
    // A client that goes away must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    char folderTemplate[] = "/tmp/loomfix-usbmuxd-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        std::abort();
    folder = folderTemplate;
    socketPath = folder + "/usbmuxd";
    listenFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 64) != 0)
        std::abort();
    setenv("USBMUXD_SOCKET_ADDRESS", ("UNIX:" + socketPath).c_str(), 1);
    // atexit takes a plain function, so the lambda can't capture and reads statics instead. They
    // are constructed before the handler is registered and therefore destroyed after it has run.
    // The socket goes first, since rmdir needs an empty folder.
    static std::string removeAtExit[2];
    removeAtExit[0] = socketPath;
    removeAtExit[1] = folder;
    std::atexit([] {
        ::unlink(removeAtExit[0].c_str());
        ::rmdir(removeAtExit[1].c_str());
    });
    std::thread([this] { acceptLoop(); }).detach();
}

void FakeMux::acceptLoop()
{
    for (;;) {
        int fd = ::accept(listenFd, nullptr, nullptr);
        // Each client gets its own thread, since a Connect keeps it busy for as long as the
        // service runs.
        if (fd >= 0)
            std::thread([this, fd] { serveClient(fd); }).detach();
    }
}

bool FakeMux::readMessage(int fd, uint32_t &tag, Plist &message)
{
    FakeConnection connection(fd);
    uint32_t header[4];
    // The length counts the 16 header bytes, so a smaller one would wrap around in the subtraction
    // below.
    if (!connection.readExact(header, sizeof header) || header[0] < sizeof header || header[0] > MAX_FRAME)
        return false;
    tag = header[3];
    std::string payload(header[0] - sizeof header, '\0');
    if (!payload.empty() && !connection.readExact(&payload[0], payload.size()))
        return false;
    plist_t node = nullptr;
    plist_from_memory(payload.data(), static_cast<uint32_t>(payload.size()), &node);
    // A payload that is no dictionary becomes an empty one: serveClient then answers
    // MUX_BAD_COMMAND and the connection lives on.
    if (plist_get_node_type(node) != PLIST_DICT) {
        plist_free(node);
        node = plist_new_dict();
    }
    plist_free(message.node);
    message.node = node;
    return true;
}

// The returned pointer keeps the state alive for the whole service connection, even if the
// FakePhone is destroyed meanwhile.
std::shared_ptr<PhoneState> FakeMux::findAttached(uint32_t deviceId)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto &phone : phones) {
        std::lock_guard<std::mutex> phoneLock(phone->mutex);
        if (phone->deviceId == deviceId && phone->attached)
            return phone;
    }
    return nullptr;
}

void FakeMux::announce(const std::shared_ptr<PhoneState> &phone, bool attached)
{
    // Held while sending, so an announcement can't fall between the steps of a Listen request.
    std::lock_guard<std::mutex> lock(mutex);
    Plist message = deviceEntry(phone->udid, phone->deviceId, "Attached");
    if (!attached) {
        message = Plist();
        message.set("MessageType", "Detached").set("DeviceID", plist_new_uint(phone->deviceId));
    }
    for (int fd : listeners)
        sendMuxMessage(fd, 0, message);
}

void FakeMux::serveClient(int fd)
{
    uint32_t tag = 0;
    Plist request;
    bool listening = false;
    while (readMessage(fd, tag, request)) {
        const std::string type = request.string("MessageType");
        if (type == "ListDevices") {
            plist_t list = plist_new_array();
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const auto &phone : phones) {
                    std::lock_guard<std::mutex> phoneLock(phone->mutex);
                    if (phone->attached)
                        plist_array_append_item(list, plist_copy(deviceEntry(phone->udid, phone->deviceId, "Attached").node));
                }
            }
            Plist answer;
            answer.set("DeviceList", list);
            sendMuxMessage(fd, tag, answer);
        } else if (type == "Listen") {
            // The result, the phones already attached and the entry in listeners form one step
            // under the mutex. Otherwise a phone attached in between could be missed, or its
            // announcement could arrive before the result.
            std::lock_guard<std::mutex> lock(mutex);
            sendMuxResult(fd, tag, MUX_OK);
            for (const auto &phone : phones) {
                std::lock_guard<std::mutex> phoneLock(phone->mutex);
                if (phone->attached)
                    sendMuxMessage(fd, 0, deviceEntry(phone->udid, phone->deviceId, "Attached"));
            }
            listeners.insert(fd);
            listening = true;
            listenerSeen.notify_all();
        } else if (type == "Connect") {
            std::shared_ptr<PhoneState> phone = findAttached(static_cast<uint32_t>(request.number("DeviceID")));
            // PortNumber holds the port in network byte order: on a little-endian host 62078
            // (0xF27E) arrives as 32498 (0x7EF2).
            uint16_t port = ntohs(static_cast<uint16_t>(request.number("PortNumber")));
            if (phone == nullptr) {
                sendMuxResult(fd, tag, MUX_BAD_DEVICE);
            } else if (!phone->serve(port, fd, tag)) {
                // serve returns false before writing anything, so the client gets exactly one
                // result and may try again on the same connection.
                sendMuxResult(fd, tag, MUX_REFUSED);
            } else {
                // The socket has been a service stream since the OK result and can't return to
                // usbmux frames.
                break;
            }
        } else if (type == "ReadBUID") {
            Plist answer;
            answer.set("BUID", SYSTEM_BUID);
            sendMuxMessage(fd, tag, answer);
        } else if (type == "ReadPairRecord") {
            std::string xml = plistXml(pairRecord().node);
            Plist answer;
            answer.set("PairRecordData", plist_new_data(xml.data(), xml.size()));
            sendMuxMessage(fd, tag, answer);
        } else {
            sendMuxResult(fd, tag, MUX_BAD_COMMAND);
        }
    }
    // Must happen before the close, because the system may give the same number to the next
    // client, which would then receive announcements it never asked for.
    if (listening) {
        std::lock_guard<std::mutex> lock(mutex);
        listeners.erase(fd);
    }
    ::close(fd);
}

} // namespace

PhoneState::PhoneState(const std::string &udid, uint32_t deviceId) : udid(udid), deviceId(deviceId)
{
    Plist global;
    global.set("ProductVersion", "12.4")
        .set("ProductType", "iPhone10,3")
        .set("BuildVersion", "16G77")
        .set("DeviceName", "Fake iPhone")
        .set("SerialNumber", "FAKESERIAL01")
        .set("UniqueDeviceID", udid)
        .set("TrustedHostAttached", plist_new_bool(1));
    Plist backup;
    backup.set("WillEncrypt", plist_new_bool(0));
    Plist itunes;
    itunes.set("MinITunesVersion", "10.0.1");
    domains.set("", plist_copy(global.node));
    domains.set("com.apple.mobile.backup", plist_copy(backup.node));
    domains.set("com.apple.iTunes", plist_copy(itunes.node));
    // Capturing a shared_ptr would make the state own itself. The plain pointer is enough, because
    // serveClient holds the phone while a handler runs.
    services["com.apple.mobile.notification_proxy"] = [this](FakeConnection &c) { notificationProxy(c); };
    services["com.apple.afc"] = [this](FakeConnection &c) { afcService(c); };
}

void PhoneState::record(const std::string &event)
{
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(event);
    changed.notify_all();
}

bool PhoneState::serve(uint16_t port, int fd, uint32_t tag)
{
    FakePhone::ServiceHandler handler;
    {
        // Released before the handler runs: it blocks for the whole connection and locks the mutex
        // itself, for example in record.
        std::lock_guard<std::mutex> lock(mutex);
        auto open = ports.find(port);
        if (refusing || (port != LOCKDOWND_PORT && open == ports.end()))
            return false;
        if (port == LOCKDOWND_PORT)
            handler = [this](FakeConnection &c) { lockdownd(c); };
        else
            handler = services[open->second];
        openConnections.insert(fd);
    }
    FakeConnection connection(fd);
    if (sendMuxResult(fd, tag, MUX_OK))
        handler(connection);
    // The entry goes before serveClient closes the socket, so cutConnections can't hit a reused
    // number. The true result also covers an OK that could not be sent.
    std::lock_guard<std::mutex> lock(mutex);
    openConnections.erase(fd);
    return true;
}

void PhoneState::cutConnections()
{
    std::lock_guard<std::mutex> lock(mutex);
    // shutdown wakes a thread blocked in recv and lets it end; the descriptor itself stays open
    // until serveClient closes it.
    for (int fd : openConnections)
        ::shutdown(fd, SHUT_RDWR);
}

void PhoneState::lockdownd(FakeConnection &connection)
{
    for (;;) {
        Plist request(connection.readPlist());
        if (request.node == nullptr || !connection.writePlist(lockdowndAnswer(request).node))
            return;
    }
}

Plist PhoneState::lockdowndAnswer(const Plist &request)
{
    const std::string name = request.string("Request");
    Plist answer;
    answer.set("Request", name);
    if (name == "QueryType") {
        answer.set("Type", "com.apple.mobile.lockdown");
    } else if (name == "GetValue") {
        Plist value = getValue(request);
        if (value.node == nullptr)
            answer.set("Error", "MissingValue");
        else
            answer.set("Value", plist_copy(value.node));
    } else if (name == "StartSession") {
        answer.set("SessionID", "FAKE-SESSION").set("EnableSessionSSL", plist_new_bool(0));
    } else if (name == "StopSession") {
        answer.set("Result", "Success");
    } else if (name == "StartService") {
        const std::string service = request.string("Service");
        // Recorded before the lock, which record takes itself, and also for services that turn out
        // to be unknown.
        record("start " + service);
        std::lock_guard<std::mutex> lock(mutex);
        answer.set("Service", service);
        if (services.count(service) == 0) {
            answer.set("Error", "InvalidService");
        } else {
            // Each start opens a new port: the first gets 49152 and the next 49153, even for the
            // same service. serve finds the service through ports.
            uint16_t port = nextPort++;
            ports[port] = service;
            answer.set("Port", plist_new_uint(port)).set("EnableServiceSSL", plist_new_bool(0));
        }
    } else {
        answer.set("Error", "UnknownRequest");
    }
    return answer;
}

Plist PhoneState::getValue(const Plist &request)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A missing Domain reads as the empty name, the global domain; a missing Key asks for the
    // whole dictionary.
    plist_t domain = plist_dict_get_item(domains.node, request.string("Domain").c_str());
    const std::string key = request.string("Key");
    plist_t value = key.empty() ? domain : plist_dict_get_item(domain, key.c_str());
    // The copy stays valid after the mutex is released, when setValue may change the original.
    // Null is passed explicitly, as the default argument would build a dictionary.
    return Plist(value ? plist_copy(value) : nullptr);
}

void PhoneState::notificationProxy(FakeConnection &connection)
{
    Observer observer{&connection, {}};
    {
        std::lock_guard<std::mutex> lock(mutex);
        // relayNotification reaches this stack object through the list, so it has to be removed
        // before the function returns.
        observers.push_back(&observer);
    }
    for (;;) {
        Plist request(connection.readPlist());
        const std::string command = request.string("Command");
        const std::string name = request.string("Name");
        if (command == "ObserveNotification") {
            {
                std::lock_guard<std::mutex> lock(mutex);
                observer.names.insert(name);
            }
            // Recorded after the name is in place: a test that waits for this event can relay the
            // notification at once.
            record("observe " + name);
        } else if (command == "PostNotification") {
            record("post " + name);
        } else if (command == "Shutdown" || request.node == nullptr) {
            // A lost connection has an empty command and ends here; unknown commands are skipped.
            break;
        }
    }
    // Waits for a relay in progress, so that its frame is complete before ProxyDeath is written
    // and no relay can use the pointer afterwards.
    std::lock_guard<std::mutex> lock(mutex);
    observers.erase(std::find(observers.begin(), observers.end(), &observer));
    Plist death;
    death.set("Command", "ProxyDeath");
    connection.writePlist(death.node);
}

void PhoneState::afcService(FakeConnection &connection)
{
    for (;;) {
        char header[AFC_HEADER];
        if (!connection.readExact(header, sizeof header) || std::memcmp(header, AFC_MAGIC, 8) != 0)
            return;
        const std::string fields(header, sizeof header);
        const uint64_t length = readLe64(fields, 8);
        if (length < AFC_HEADER || length > MAX_FRAME)
            return;
        std::string payload(length - AFC_HEADER, '\0');
        if (!payload.empty() && !connection.readExact(&payload[0], payload.size()))
            return;
        auto answer = afcAnswer(readLe64(fields, 32), payload);
        // Both length fields carry the full size: a status answer with its 8-byte code gives 48.
        const uint64_t total = AFC_HEADER + answer.second.size();
        const std::string reply = std::string(AFC_MAGIC, 8) + le64(total) + le64(total) + le64(readLe64(fields, 24)) +
                                  le64(answer.first) + answer.second;
        if (!connection.writeAll(reply.data(), reply.size()))
            return;
    }
}

std::pair<uint64_t, std::string> PhoneState::afcAnswer(uint64_t operation, const std::string &payload)
{
    auto status = [](uint64_t code) { return std::make_pair(AFC_STATUS, le64(code)); };
    if (operation == AFC_GET_FILE_INFO) {
        const std::string path = cString(payload, 0);
        record("afc info " + path);
        std::lock_guard<std::mutex> lock(mutex);
        auto info = fileInfos.find(path);
        if (info != fileInfos.end()) {
            std::string list;
            for (const std::string &field : info->second)
                list += field + '\0';
            return {AFC_DATA, list};
        }
        auto file = files.find(path);
        if (file == files.end())
            return status(AFC_NOT_FOUND);
        const std::string size = std::to_string(file->second.size());
        // The explicit lengths keep the zero bytes inside the literals. A file of 1234 bytes gives
        // st_size, 1234, st_ifmt, S_IFREG.
        return {AFC_DATA, std::string("st_size\0", 8) + size + '\0' + std::string("st_ifmt\0S_IFREG\0", 16)};
    }
    if (operation == AFC_FILE_OPEN) {
        const uint64_t mode = readLe64(payload, 0);
        const std::string path = cString(payload, 8);
        record("afc open " + path + " " + std::to_string(mode));
        std::lock_guard<std::mutex> lock(mutex);
        // Any other mode creates a missing file; emplace leaves the bytes of an existing one
        // untouched.
        if (files.count(path) == 0 && mode == AFC_READ_ONLY)
            return status(AFC_NOT_FOUND);
        files.emplace(path, "");
        openFiles[nextHandle] = {path, 0};
        return {AFC_FILE_OPEN_RESULT, le64(nextHandle++)};
    }
    if (operation == AFC_FILE_READ) {
        const uint64_t wanted = readLe64(payload, 8);
        record("afc read " + std::to_string(wanted));
        std::lock_guard<std::mutex> lock(mutex);
        auto open = openFiles.find(readLe64(payload, 0));
        if (open == openFiles.end())
            return status(AFC_NOT_FOUND);
        const std::string &bytes = files[open->second.first];
        // putFile may have shortened the file since the last read, and substr throws for a start
        // beyond the end.
        const size_t start = std::min(open->second.second, bytes.size());
        // At the end of the file this is empty and still sent as data. With 10 bytes, position 8
        // and 4 wanted, it holds 2 bytes and the position becomes 10.
        const std::string chunk = bytes.substr(start, static_cast<size_t>(std::min<uint64_t>(wanted, MAX_FRAME)));
        open->second.second = start + chunk.size();
        return {AFC_DATA, chunk};
    }
    if (operation == AFC_FILE_CLOSE) {
        record("afc close");
        std::lock_guard<std::mutex> lock(mutex);
        openFiles.erase(readLe64(payload, 0));
        return status(0);
    }
    if (operation == AFC_FILE_LOCK) {
        const uint64_t lockOperation = readLe64(payload, 8);
        record("afc lock " + std::to_string(lockOperation));
        std::lock_guard<std::mutex> lock(mutex);
        uint64_t code = 0;
        // Only requests with the exclusive bit use up a prepared code: 2 and 6 do, 8 doesn't and
        // gets 0.
        if ((lockOperation & AFC_LOCK_EXCLUSIVE) != 0 && !lockReplies.empty()) {
            code = lockReplies.front();
            lockReplies.pop_front();
        }
        return status(code);
    }
    return status(AFC_NOT_SUPPORTED);
}

FakePhone::FakePhone(const std::string &udid)
    : state(std::make_shared<PhoneState>(udid, FakeMux::instance().newDeviceId()))
{
    FakeMux::instance().add(state);
}

FakePhone::~FakePhone()
{
    // Detaching first stops new connections and cuts the open ones; threads still winding down
    // keep the state through their own shared_ptr.
    detach();
    FakeMux::instance().remove(state);
}

const std::string &FakePhone::udid() const
{
    return state->udid;
}

void FakePhone::attach()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->attached)
            return;
        state->attached = true;
    }
    // Called without the phone's mutex, because announce locks the mux first.
    FakeMux::instance().announce(state, true);
}

void FakePhone::detach()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->attached)
            return;
        // Cleared before the cut, so that a client that reconnects at once finds no phone.
        state->attached = false;
    }
    FakeMux::instance().announce(state, false);
    state->cutConnections();
}

// Takes the value; null removes the key. An unknown domain is created.
void FakePhone::setValue(const std::string &domain, const std::string &key, plist_t value)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    plist_t values = plist_dict_get_item(state->domains.node, domain.c_str());
    if (values == nullptr) {
        values = plist_new_dict();
        plist_dict_set_item(state->domains.node, domain.c_str(), values);
    }
    if (value != nullptr)
        plist_dict_set_item(values, key.c_str(), value);
    else
        plist_dict_remove_item(values, key.c_str());
}

// Affects new connections, lockdownd's included; those already open go on.
void FakePhone::refuseConnections(bool refuse)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->refusing = refuse;
}

// Replaces a service of the same name, the built-in ones included.
void FakePhone::addService(const std::string &name, ServiceHandler handler)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->services[name] = std::move(handler);
}

void FakePhone::putFile(const std::string &path, const std::string &bytes)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    // An open handle keeps its position and reads the new bytes from there.
    state->files[path] = bytes;
}

void FakePhone::setFileInfo(const std::string &path, const std::vector<std::string> &fields)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->fileInfos[path] = fields;
}

void FakePhone::setLockReplies(const std::vector<uint64_t> &codes)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->lockReplies.assign(codes.begin(), codes.end());
}

void FakePhone::relayNotification(const std::string &name)
{
    Plist relay;
    relay.set("Command", "RelayNotification").set("Name", name);
    // The mutex keeps each observer's connection alive during the write, as notificationProxy
    // needs it to unregister.
    std::lock_guard<std::mutex> lock(state->mutex);
    for (Observer *observer : state->observers) {
        if (observer->names.count(name) != 0)
            observer->connection->writePlist(relay.node);
    }
}

std::vector<std::string> FakePhone::events() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->events;
}

std::function<void(const std::string &)> FakePhone::eventRecorder() const
{
    // Weak: a script stored in the phone's own services holds the recorder.
    std::weak_ptr<PhoneState> phone = state;
    return [phone](const std::string &event) {
        if (const auto alive = phone.lock())
            alive->record(event);
    };
}

// Searches the whole history, so an event recorded before the call counts at once, and a second
// occurrence of the same event can't be waited for.
bool FakePhone::waitForEvent(const std::string &event, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->changed.wait_for(lock, timeout, [&] {
        return std::find(state->events.begin(), state->events.end(), event) != state->events.end();
    });
}

bool FakePhone::waitForListener(std::chrono::milliseconds timeout)
{
    return FakeMux::instance().waitForListener(timeout);
}

} // namespace testsupport
