/*
 * Wraps TCP sockets over IPv4 and IPv6 in an owning handle and turns errno and resolver codes into
 * SocketError values handed back to the caller. A client goes from ResolveHost or IpAddress::Parse
 * to CreateTcp and Connect, and when Connect answers WouldBlock it repeats CheckConnect until the
 * status is no longer Pending. A server calls ListenTcp and then Accept for each connection. Every
 * Socket shares one convention: a negative descriptor means there is no socket, and the operations
 * test for it before any system call. Waiting goes through PollOnce, and addresses cross to and
 * from the OS through ToSockAddr and FromSockAddr.
 */
#include "base/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace base {

namespace {

// One row of the name table; the views point at string literals, so what SocketErrorName returns
// stays valid for the whole run.
struct NamedError {
    SocketError error;
    std::string_view name;
};

// Searched from the top by SocketErrorName. An enumerator without a row here prints as
// "SocketError", so a new error needs its own entry to be told apart in logs.
constexpr NamedError kErrorNames[] = {
    {SocketError::SocketError, "SocketError"},
    {SocketError::Success, "Success"},
    {SocketError::OperationAborted, "OperationAborted"},
    {SocketError::IOPending, "IOPending"},
    {SocketError::Interrupted, "Interrupted"},
    {SocketError::AccessDenied, "AccessDenied"},
    {SocketError::Fault, "Fault"},
    {SocketError::InvalidArgument, "InvalidArgument"},
    {SocketError::TooManyOpenSockets, "TooManyOpenSockets"},
    {SocketError::WouldBlock, "WouldBlock"},
    {SocketError::InProgress, "InProgress"},
    {SocketError::AlreadyInProgress, "AlreadyInProgress"},
    {SocketError::NotSocket, "NotSocket"},
    {SocketError::DestinationAddressRequired, "DestinationAddressRequired"},
    {SocketError::MessageSize, "MessageSize"},
    {SocketError::ProtocolType, "ProtocolType"},
    {SocketError::ProtocolOption, "ProtocolOption"},
    {SocketError::ProtocolNotSupported, "ProtocolNotSupported"},
    {SocketError::SocketNotSupported, "SocketNotSupported"},
    {SocketError::OperationNotSupported, "OperationNotSupported"},
    {SocketError::ProtocolFamilyNotSupported, "ProtocolFamilyNotSupported"},
    {SocketError::AddressFamilyNotSupported, "AddressFamilyNotSupported"},
    {SocketError::AddressAlreadyInUse, "AddressAlreadyInUse"},
    {SocketError::AddressNotAvailable, "AddressNotAvailable"},
    {SocketError::NetworkDown, "NetworkDown"},
    {SocketError::NetworkUnreachable, "NetworkUnreachable"},
    {SocketError::NetworkReset, "NetworkReset"},
    {SocketError::ConnectionAborted, "ConnectionAborted"},
    {SocketError::ConnectionReset, "ConnectionReset"},
    {SocketError::NoBufferSpaceAvailable, "NoBufferSpaceAvailable"},
    {SocketError::IsConnected, "IsConnected"},
    {SocketError::NotConnected, "NotConnected"},
    {SocketError::Shutdown, "Shutdown"},
    {SocketError::TimedOut, "TimedOut"},
    {SocketError::ConnectionRefused, "ConnectionRefused"},
    {SocketError::HostDown, "HostDown"},
    {SocketError::HostUnreachable, "HostUnreachable"},
    {SocketError::ProcessLimit, "ProcessLimit"},
    {SocketError::SystemNotReady, "SystemNotReady"},
    {SocketError::VersionNotSupported, "VersionNotSupported"},
    {SocketError::NotInitialized, "NotInitialized"},
    {SocketError::Disconnecting, "Disconnecting"},
    {SocketError::TypeNotFound, "TypeNotFound"},
    {SocketError::HostNotFound, "HostNotFound"},
    {SocketError::TryAgain, "TryAgain"},
    {SocketError::NoRecovery, "NoRecovery"},
    {SocketError::NoData, "NoData"},
};

// Several errno values may share one SocketError (EACCES and EPERM both give AccessDenied), so the
// mapping cannot be reversed. Some macros, such as EAGAIN and EWOULDBLOCK, have the same number on
// common platforms; a table tolerates the repeat because the first match wins, while a switch
// would not compile.
struct ErrnoMapping {
    int errnoValue;
    SocketError error;
};

// The one place where the OS's error numbers meet the socket error names.
constexpr ErrnoMapping kErrnoTable[] = {
    {0, SocketError::Success},
    {EINTR, SocketError::Interrupted},
    {EACCES, SocketError::AccessDenied},
    {EPERM, SocketError::AccessDenied},
    {EFAULT, SocketError::Fault},
    {EINVAL, SocketError::InvalidArgument},
    {EMFILE, SocketError::TooManyOpenSockets},
    {ENFILE, SocketError::TooManyOpenSockets},
    {EAGAIN, SocketError::WouldBlock},
    {EWOULDBLOCK, SocketError::WouldBlock},
    {EINPROGRESS, SocketError::InProgress},
    {EALREADY, SocketError::AlreadyInProgress},
    {ENOTSOCK, SocketError::NotSocket},
    {EDESTADDRREQ, SocketError::DestinationAddressRequired},
    {EMSGSIZE, SocketError::MessageSize},
    {EPROTOTYPE, SocketError::ProtocolType},
    {ENOPROTOOPT, SocketError::ProtocolOption},
    {EPROTONOSUPPORT, SocketError::ProtocolNotSupported},
    {ESOCKTNOSUPPORT, SocketError::SocketNotSupported},
    {EOPNOTSUPP, SocketError::OperationNotSupported},
    {ENOTSUP, SocketError::OperationNotSupported},
    {EPFNOSUPPORT, SocketError::ProtocolFamilyNotSupported},
    {EAFNOSUPPORT, SocketError::AddressFamilyNotSupported},
    {EADDRINUSE, SocketError::AddressAlreadyInUse},
    {EADDRNOTAVAIL, SocketError::AddressNotAvailable},
    {ENOENT, SocketError::AddressNotAvailable},
    {ENETDOWN, SocketError::NetworkDown},
    {ENETUNREACH, SocketError::NetworkUnreachable},
    {ENETRESET, SocketError::NetworkReset},
    {ECONNABORTED, SocketError::ConnectionAborted},
    {ECONNRESET, SocketError::ConnectionReset},
    {ENOBUFS, SocketError::NoBufferSpaceAvailable},
    {ENOMEM, SocketError::NoBufferSpaceAvailable},
    {EISCONN, SocketError::IsConnected},
    {ENOTCONN, SocketError::NotConnected},
    {EPIPE, SocketError::Shutdown},
    {ESHUTDOWN, SocketError::Disconnecting},
    {ETIMEDOUT, SocketError::TimedOut},
    {ECONNREFUSED, SocketError::ConnectionRefused},
    {EHOSTDOWN, SocketError::HostDown},
    {EHOSTUNREACH, SocketError::HostUnreachable},
    {ENXIO, SocketError::HostNotFound},
    {EBADF, SocketError::OperationAborted},
    {ECANCELED, SocketError::OperationAborted},
#ifdef ENODATA
    {ENODATA, SocketError::NoData},
#endif
};

// Reads errno, so call it directly after the failed system call, before anything else can
// overwrite the value.
SocketError LastError() {
    return SocketErrorFromErrno(errno);
}

// Address plus port in the OS's form.
struct SockAddr {
    // Large and aligned enough for either address family, and zeroed so that no padding or unused
    // field carries stray bytes.
    sockaddr_storage storage{};
    // The size of the family's own structure when passed to connect or bind; for getsockname and
    // getpeername it must first hold the full capacity, which the kernel replaces with the size
    // written.
    socklen_t length = 0;
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
};

// Fills the family's own structure and copies it into the storage with memcpy, which avoids
// aliasing trouble. Whatever is not V6 takes the IPv4 branch, so an unspecified address has to be
// turned away earlier, as Connect does.
SockAddr ToSockAddr(const IpAddress& address, std::uint16_t port) {
    SockAddr out;
    if (address.IsV6()) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        // The port goes out in network byte order; the address bytes are already in that order and
        // are copied unchanged.
        sa.sin6_port = htons(port);
        std::memcpy(&sa.sin6_addr, address.Bytes().data(), 16);
        // The scope id is an interface index in host order, so it gets no byte swap. Link-local
        // addresses need it to pick the interface.
        sa.sin6_scope_id = address.ScopeId();
        std::memcpy(&out.storage, &sa, sizeof sa);
        out.length = sizeof sa;
    } else {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        std::memcpy(&sa.sin_addr, address.Bytes().data(), 4);
        std::memcpy(&out.storage, &sa, sizeof sa);
        out.length = sizeof sa;
    }
    return out;
}

// Reverse of ToSockAddr, but the port is dropped. A family other than IPv4 or IPv6 gives nullopt,
// which ResolveHost uses to skip such entries.
std::optional<IpAddress> FromSockAddr(const sockaddr* sa) {
    if (sa->sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, sa, sizeof in);
        std::array<std::uint8_t, 4> b{};
        std::memcpy(b.data(), &in.sin_addr, 4);
        return IpAddress::V4(b);
    }
    if (sa->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, sa, sizeof in6);
        std::array<std::uint8_t, 16> b{};
        std::memcpy(b.data(), &in6.sin6_addr, 16);
        return IpAddress::V6(b, in6.sin6_scope_id);
    }
    return std::nullopt;
}

// Converts to poll's milliseconds: 0 stays 0 (return at once), 1 becomes 1, 1500 becomes 2, and a
// negative value becomes -1, which poll takes as waiting without limit. The sum is done in long
// long because adding 999 to a timeout near INT_MAX would overflow an int.
int ToPollTimeoutMs(int timeoutMicros) {
    if (timeoutMicros < 0) return -1;
    // Round up so a short positive wait never turns into "do not wait at all".
    return static_cast<int>((static_cast<long long>(timeoutMicros) + 999) / 1000);
}

// Waits on one descriptor and returns the raw event bits. Zero covers both a timeout and a poll
// failure other than EINTR. POLLERR, POLLHUP and POLLNVAL can be set even when they were not asked
// for, so callers mask the bits they care about.
short PollOnce(int fd, short events, int timeoutMicros) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, ToPollTimeoutMs(timeoutMicros));
        if (n > 0) return p.revents;
        if (n == 0) return 0;
        if (errno != EINTR) return 0;
    }
}

}  // namespace

std::string_view SocketErrorName(SocketError error) {
    for (const auto& e : kErrorNames) {
        if (e.error == error) return e.name;
    }
    return "SocketError";
}

// An errno value without a row falls back to the general SocketError, never to Success, so an
// unknown failure still counts as a failure.
SocketError SocketErrorFromErrno(int errnoValue) {
    for (const auto& m : kErrnoTable) {
        if (m.errnoValue == errnoValue) return m.error;
    }
    return SocketError::SocketError;
}

// Translates getaddrinfo's return codes, which are a separate number space from errno. Some of
// them are missing on certain platforms, hence the preprocessor guards.
SocketError SocketErrorFromGai(int gaiValue) {
    switch (gaiValue) {
        case 0:
            return SocketError::Success;
        case EAI_NONAME:
            return SocketError::HostNotFound;
        case EAI_AGAIN:
            return SocketError::TryAgain;
        case EAI_FAIL:
            return SocketError::NoRecovery;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return SocketError::NoData;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
            return SocketError::NoData;
#endif
        case EAI_FAMILY:
            return SocketError::AddressFamilyNotSupported;
        case EAI_MEMORY:
            return SocketError::NoBufferSpaceAvailable;
        case EAI_SOCKTYPE:
            return SocketError::SocketNotSupported;
        case EAI_SERVICE:
        case EAI_BADFLAGS:
            return SocketError::InvalidArgument;
        // Here the real cause is in errno, so this function has to run right after getaddrinfo.
        case EAI_SYSTEM:
            return SocketErrorFromErrno(errno);
        default:
            return SocketError::SocketError;
    }
}

// ---- IpAddress ----

IpAddress IpAddress::V4(std::array<std::uint8_t, 4> bytes) {
    IpAddress a;
    a.family_ = AddressFamily::InterNetwork;
    // An IPv4 address takes the first 4 bytes of the 16-byte array, which is where ToString reads
    // it.
    std::copy(bytes.begin(), bytes.end(), a.bytes_.begin());
    return a;
}

IpAddress IpAddress::V6(std::array<std::uint8_t, 16> bytes, std::uint32_t scopeId) {
    IpAddress a;
    a.family_ = AddressFamily::InterNetworkV6;
    a.bytes_ = bytes;
    a.scopeId_ = scopeId;
    return a;
}

IpAddress IpAddress::Loopback() {
    return V4({127, 0, 0, 1});
}
IpAddress IpAddress::IPv6Loopback() {
    // Bytes are in network order, so setting the last one gives ::1.
    std::array<std::uint8_t, 16> b{};
    b[15] = 1;
    return V6(b);
}
IpAddress IpAddress::Any() {
    return V4({0, 0, 0, 0});
}
IpAddress IpAddress::IPv6Any() {
    return V6({});
}

// Accepts dotted IPv4, or IPv6 with optional brackets and zone. For "[fe80::1%3]" the brackets go
// first, then "3" is split off as the scope and "fe80::1" is parsed. No name lookup of hosts
// happens here; text that is not a literal gives nullopt.
std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
    if (text.empty() || text.size() > 128) return std::nullopt;
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string s(text);
    std::array<std::uint8_t, 16> buf{};
    if (::inet_pton(AF_INET, s.c_str(), buf.data()) == 1) {
        return V4({buf[0], buf[1], buf[2], buf[3]});
    }
    if (s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    std::uint32_t scope = 0;
    if (auto pct = s.find('%'); pct != std::string::npos) {
        std::string zone = s.substr(pct + 1);
        s.resize(pct);
        if (zone.empty()) return std::nullopt;
        auto [end, ec] = std::from_chars(zone.data(), zone.data() + zone.size(), scope);
        // A zone counts as a number only when all of it was consumed and it fits 32 bits. Anything
        // else, such as "eth0", is looked up as an interface name, where index 0 means there is no
        // such interface.
        if (ec != std::errc() || end != zone.data() + zone.size()) {
            scope = ::if_nametoindex(zone.c_str());
            if (scope == 0) return std::nullopt;
        }
    }
    if (::inet_pton(AF_INET6, s.c_str(), buf.data()) == 1) return V6(buf, scope);
    return std::nullopt;
}

// A nonzero scope is written as a number even if Parse was given an interface name, so the text
// can be parsed back to the same address. An address of neither family gives an empty string.
std::string IpAddress::ToString() const {
    char out[INET6_ADDRSTRLEN + 16] = {};
    if (IsV4()) {
        ::inet_ntop(AF_INET, bytes_.data(), out, sizeof out);
        return out;
    }
    if (IsV6()) {
        ::inet_ntop(AF_INET6, bytes_.data(), out, sizeof out);
        std::string s = out;
        if (scopeId_ != 0) {
            s.push_back('%');
            s.append(std::to_string(scopeId_));
        }
        return s;
    }
    return {};
}

// Blocks while the resolver works, unless the host is already an address literal, which is
// returned as the single entry without any lookup.
HostEntry ResolveHost(const std::string& host) {
    HostEntry entry;
    entry.hostName = host;
    if (auto literal = IpAddress::Parse(host)) {
        entry.addressList.push_back(*literal);
        return entry;
    }
    addrinfo hints{};
    // Without a fixed socket type and protocol, getaddrinfo may list each address once per type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        entry.error = SocketErrorFromGai(rc);
        // EAI_SYSTEM with errno at 0 would translate to Success; this keeps a failed lookup from
        // looking like a successful one with no addresses.
        if (entry.error == SocketError::Success) entry.error = SocketError::HostNotFound;
        return entry;
    }
    for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (auto a = FromSockAddr(ai->ai_addr)) {
            // Keeps the first occurrence of each address, so the resolver's order of preference
            // survives the removal of duplicates.
            if (std::find(entry.addressList.begin(), entry.addressList.end(), *a) ==
                entry.addressList.end()) {
                entry.addressList.push_back(*a);
            }
        }
    }
    ::freeaddrinfo(list);
    return entry;
}

// ---- Socket ----

Socket::~Socket() {
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor has exactly one
// owner.
Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), family_(other.family_) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this test, assigning a socket to itself would close its own descriptor.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        family_ = other.family_;
    }
    return *this;
}

// Any family other than InterNetworkV6 creates an IPv4 socket, and the stored family reflects what
// was actually created. The error pointer may be null.
Socket Socket::CreateTcp(AddressFamily family, SocketError* error) {
    int domain = family == AddressFamily::InterNetworkV6 ? AF_INET6 : AF_INET;
    // SOCK_CLOEXEC sets close-on-exec as part of the creation, so a process started by another
    // thread cannot inherit the descriptor in between.
    int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        if (error) *error = LastError();
        return Socket();
    }
#ifdef SO_NOSIGPIPE
    // Platforms without MSG_NOSIGNAL turn the signal off per socket instead.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    if (error) *error = SocketError::Success;
    return Socket(fd,
                  domain == AF_INET6 ? AddressFamily::InterNetworkV6 : AddressFamily::InterNetwork);
}

SocketError Socket::SetBlocking(bool blocking) {
    if (fd_ < 0) return SocketError::NotSocket;
    // Reads the current flags first, because F_SETFL replaces them as a set and the other ones
    // must be kept.
    int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags < 0) return LastError();
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (::fcntl(fd_, F_SETFL, flags) < 0) return LastError();
    return SocketError::Success;
}

// True turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
// acknowledged.
SocketError Socket::SetNoDelay(bool noDelay) {
    if (fd_ < 0) return SocketError::NotSocket;
    int v = noDelay ? 1 : 0;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) < 0) return LastError();
    return SocketError::Success;
}

SocketError Socket::SetReuseAddress(bool reuse) {
    if (fd_ < 0) return SocketError::NotSocket;
    int v = reuse ? 1 : 0;
    if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) < 0) return LastError();
    return SocketError::Success;
}

// Enabled with 0 seconds, closing drops unsent data and resets the connection; enabled with a
// positive value, closing may wait up to that long for pending data.
SocketError Socket::SetLinger(bool enabled, int seconds) {
    if (fd_ < 0) return SocketError::NotSocket;
    linger l{enabled ? 1 : 0, seconds};
    if (::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0) return LastError();
    return SocketError::Success;
}

// Success means connected at once. WouldBlock means the attempt is under way, and CheckConnect
// tells how it ends; other values are final failures.
SocketError Socket::Connect(const IpAddress& address, std::uint16_t port) {
    if (fd_ < 0) return SocketError::NotSocket;
    // The second test is needed because an unspecified address is not V6 and would otherwise pass
    // the comparison on an IPv4 socket.
    if ((address.IsV6()) != (family_ == AddressFamily::InterNetworkV6) ||
        address.Family() == AddressFamily::Unspecified) {
        return SocketError::AddressFamilyNotSupported;
    }
    SockAddr sa = ToSockAddr(address, port);
    if (::connect(fd_, sa.Get(), sa.length) == 0) return SocketError::Success;
    int err = errno;
    // An interrupted connect carries on in the background, just like a non-blocking one.
    if (err == EINPROGRESS || err == EINTR) return SocketError::WouldBlock;
    return SocketErrorFromErrno(err);
}

// Asks without waiting how a pending Connect stands. While it is Pending the error stays Success,
// so look at the returned status rather than at the error alone.
ConnectStatus Socket::CheckConnect(SocketError* error) {
    if (error) *error = SocketError::Success;
    if (fd_ < 0) {
        if (error) *error = SocketError::NotSocket;
        return ConnectStatus::Failed;
    }
    short revents = PollOnce(fd_, POLLOUT, 0);
    if (revents == 0) return ConnectStatus::Pending;
    // Becoming writable only says that the attempt ended; SO_ERROR says how. Reading it also
    // clears it in the socket, so the cause should be kept from this call.
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) soError = errno;
    if (soError != 0) {
        if (error) *error = SocketErrorFromErrno(soError);
        return ConnectStatus::Failed;
    }
    if (revents & (POLLERR | POLLNVAL)) {
        if (error) *error = SocketError::SocketError;
        return ConnectStatus::Failed;
    }
    return (revents & POLLOUT) ? ConnectStatus::Connected : ConnectStatus::Pending;
}

// Timeout in microseconds: 0 only checks, a negative value waits without limit. False can mean not
// ready, no socket or a failed poll.
bool Socket::Poll(int timeoutMicros, SelectMode mode) const {
    if (fd_ < 0) return false;
    switch (mode) {
        case SelectMode::SelectRead:
            // Hangup and error count as readable because a receive would then return at once, with
            // the end of the stream or with the error.
            return (PollOnce(fd_, POLLIN, timeoutMicros) & (POLLIN | POLLHUP | POLLERR)) != 0;
        case SelectMode::SelectWrite: {
            short r = PollOnce(fd_, POLLOUT, timeoutMicros);
            // A failed connect also reports POLLOUT; it counts as an error, never as writable.
            return (r & POLLOUT) != 0 && (r & POLLERR) == 0;
        }
        case SelectMode::SelectError:
            // POLLERR is reported without being requested; POLLPRI has to be asked for and signals
            // urgent data.
            return (PollOnce(fd_, POLLPRI, timeoutMicros) & (POLLERR | POLLPRI)) != 0;
    }
    return false;
}

// May send fewer bytes than asked, and the caller must then send the rest from data plus the
// returned count. A full buffer on a non-blocking socket comes back as WouldBlock with 0 bytes.
IoResult Socket::Send(const void* data, std::size_t size) {
    if (fd_ < 0) return {0, SocketError::NotSocket};
    int flags = 0;
#ifdef MSG_NOSIGNAL
    // Writing to a connection closed by the peer would raise SIGPIPE, which ends the process by
    // default. With this flag it fails with EPIPE, reported as SocketError::Shutdown.
    flags |= MSG_NOSIGNAL;
#endif
    for (;;) {
        ssize_t n = ::send(fd_, data, size, flags);
        if (n >= 0) return {static_cast<std::size_t>(n), SocketError::Success};
        if (errno == EINTR) continue;
        return {0, LastError()};
    }
}

// For a nonzero size, 0 bytes with Success means the peer has finished sending, whereas no data
// yet on a non-blocking socket is WouldBlock. Callers need both fields to tell these apart.
IoResult Socket::Receive(void* buffer, std::size_t size) {
    if (fd_ < 0) return {0, SocketError::NotSocket};
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) return {static_cast<std::size_t>(n), SocketError::Success};
        if (errno == EINTR) continue;
        return {0, LastError()};
    }
}

// Ends one or both directions of the connection but keeps the descriptor, which still has to be
// released by Close.
SocketError Socket::Shutdown(SocketShutdown how) {
    if (fd_ < 0) return SocketError::NotSocket;
    int h = how == SocketShutdown::Receive ? SHUT_RD
            : how == SocketShutdown::Send  ? SHUT_WR
                                           : SHUT_RDWR;
    if (::shutdown(fd_, h) < 0) return LastError();
    return SocketError::Success;
}

void Socket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the descriptor as released, so repeated calls and the destructor do nothing. The
        // OS may reuse the number at once, and a second close could hit an unrelated file.
        fd_ = -1;
    }
}

// Port 0 lets the system choose a free port, which LocalPort can then report.
SocketError Socket::Bind(const IpAddress& address, std::uint16_t port) {
    if (fd_ < 0) return SocketError::NotSocket;
    SockAddr sa = ToSockAddr(address, port);
    if (::bind(fd_, sa.Get(), sa.length) < 0) return LastError();
    return SocketError::Success;
}

SocketError Socket::Listen(int backlog) {
    if (fd_ < 0) return SocketError::NotSocket;
    if (::listen(fd_, backlog) < 0) return LastError();
    return SocketError::Success;
}

// Returns a socket that owns the new connection and takes over the listener's family. On a
// non-blocking listener with nobody waiting, the error is WouldBlock.
Socket Socket::Accept(SocketError* error) {
    if (fd_ < 0) {
        if (error) *error = SocketError::NotSocket;
        return Socket();
    }
    for (;;) {
        // Non-blocking mode is not requested for the new descriptor, so a caller that wants it
        // uses SetBlocking(false) on the returned socket.
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
#ifdef SO_NOSIGPIPE
            int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
            if (error) *error = SocketError::Success;
            return Socket(fd, family_);
        }
        if (errno == EINTR) continue;
        if (error) *error = LastError();
        return Socket();
    }
}

// The port in host byte order, or 0 when there is no socket or the query fails.
std::uint16_t Socket::LocalPort() const {
    if (fd_ < 0) return 0;
    SockAddr sa;
    sa.length = sizeof sa.storage;
    if (::getsockname(fd_, sa.Get(), &sa.length) < 0) return 0;
    if (sa.storage.ss_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, &sa.storage, sizeof in);
        return ntohs(in.sin_port);
    }
    if (sa.storage.ss_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, &sa.storage, sizeof in6);
        return ntohs(in6.sin6_port);
    }
    return 0;
}

// Gives nullopt for a socket that is not connected, since getpeername then fails.
std::optional<IpAddress> Socket::RemoteAddress() const {
    if (fd_ < 0) return std::nullopt;
    SockAddr sa;
    sa.length = sizeof sa.storage;
    if (::getpeername(fd_, sa.Get(), &sa.length) < 0) return std::nullopt;
    return FromSockAddr(sa.Get());
}

// Creates, binds and listens in one call. The first failing step among these decides the reported
// error, and the socket comes back closed in that case.
Socket Socket::ListenTcp(const IpAddress& address, std::uint16_t port, int backlog,
                         SocketError* error) {
    SocketError err = SocketError::Success;
    Socket s = CreateTcp(address.Family(), &err);
    if (s.IsValid()) {
        // Must come before Bind, which is when the option takes effect. It lets a restarted server
        // take its port again while old connections linger in TIME_WAIT.
        s.SetReuseAddress(true);
        err = s.Bind(address, port);
        if (err == SocketError::Success) err = s.Listen(backlog);
        if (err != SocketError::Success) s.Close();
    }
    if (error) *error = err;
    return s;
}

}  // namespace base
