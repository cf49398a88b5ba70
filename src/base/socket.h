#pragma once
// TCP sockets over the POSIX API: name resolution, non-blocking connect, zero-wait polls and
// single send/receive calls. Failures come back as SocketError values named like the socket
// error enumeration the game's log lines use ("ConnectionReset", "WouldBlock", ...), never as
// exceptions or signals: a write to a closed peer never raises SIGPIPE.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Values and names of the classic socket error enumeration; errno and getaddrinfo codes are
// mapped onto them in one table (socket.cpp).
enum class SocketError : int {
    SocketError = -1,
    Success = 0,
    OperationAborted = 995,
    IOPending = 997,
    Interrupted = 10004,
    AccessDenied = 10013,
    Fault = 10014,
    InvalidArgument = 10022,
    TooManyOpenSockets = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    AlreadyInProgress = 10037,
    NotSocket = 10038,
    DestinationAddressRequired = 10039,
    MessageSize = 10040,
    ProtocolType = 10041,
    ProtocolOption = 10042,
    ProtocolNotSupported = 10043,
    SocketNotSupported = 10044,
    OperationNotSupported = 10045,
    ProtocolFamilyNotSupported = 10046,
    AddressFamilyNotSupported = 10047,
    AddressAlreadyInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBufferSpaceAvailable = 10055,
    IsConnected = 10056,
    NotConnected = 10057,
    Shutdown = 10058,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostDown = 10064,
    HostUnreachable = 10065,
    ProcessLimit = 10067,
    SystemNotReady = 10091,
    VersionNotSupported = 10092,
    NotInitialized = 10093,
    Disconnecting = 10101,
    TypeNotFound = 10109,
    HostNotFound = 11001,
    TryAgain = 11002,
    NoRecovery = 11003,
    NoData = 11004,
};

// "ConnectionReset" for SocketError::ConnectionReset; "SocketError" for values outside the
// enumeration.
std::string_view SocketErrorName(SocketError error);
// errno value (EAGAIN, ECONNRESET, ...) to its socket error; unknown values give SocketError.
SocketError SocketErrorFromErrno(int errnoValue);
// getaddrinfo result (EAI_NONAME, ...) to its socket error; EAI_SYSTEM reads errno.
SocketError SocketErrorFromGai(int gaiValue);

enum class AddressFamily { Unspecified = 0, InterNetwork = 2, InterNetworkV6 = 23 };

// One IPv4 or IPv6 address (no port).
class IpAddress {
  public:
    IpAddress() = default;
    static IpAddress V4(std::array<std::uint8_t, 4> bytes);
    static IpAddress V6(std::array<std::uint8_t, 16> bytes, std::uint32_t scopeId = 0);
    static IpAddress Loopback();      // 127.0.0.1
    static IpAddress IPv6Loopback();  // ::1
    static IpAddress Any();           // 0.0.0.0
    static IpAddress IPv6Any();       // ::

    // A literal address ("127.0.0.1", "::1", "[::1]", "fe80::1%lo") or none; never looks a
    // name up.
    static std::optional<IpAddress> Parse(std::string_view text);

    AddressFamily Family() const { return family_; }
    bool IsV4() const { return family_ == AddressFamily::InterNetwork; }
    bool IsV6() const { return family_ == AddressFamily::InterNetworkV6; }
    // 4 meaningful bytes for IPv4, 16 for IPv6.
    const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }
    std::uint32_t ScopeId() const { return scopeId_; }
    std::string ToString() const;

    friend bool operator==(const IpAddress&, const IpAddress&) = default;

  private:
    AddressFamily family_ = AddressFamily::Unspecified;
    std::array<std::uint8_t, 16> bytes_{};
    std::uint32_t scopeId_ = 0;
};

// The outcome of a name lookup: every address in the resolver's order, duplicates removed.
struct HostEntry {
    std::string hostName;
    std::vector<IpAddress> addressList;
    SocketError error = SocketError::Success;
};

// Blocking lookup of all addresses of `host` (both families). A literal address comes back
// as itself without a lookup.
HostEntry ResolveHost(const std::string& host);

// What a single send or receive call did: bytes moved, or the error (WouldBlock when the
// socket has no data / no room right now). A receive of 0 bytes without error means the peer
// finished sending.
struct IoResult {
    std::size_t bytes = 0;
    SocketError error = SocketError::Success;
    bool Ok() const { return error == SocketError::Success; }
};

enum class SelectMode {
    SelectRead,   // data to read, a pending connection to accept, or the peer closed/reset
    SelectWrite,  // a non-blocking connect finished without error, or room to write
    SelectError,  // a non-blocking connect failed (or any other pending socket error)
};

enum class SocketShutdown { Receive, Send, Both };

enum class ConnectStatus { Pending, Connected, Failed };

// A stream socket that owns its descriptor (move-only; closed on destruction).
class Socket {
  public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A TCP stream socket of the given family (close-on-exec, SIGPIPE off). Invalid on failure,
    // with the reason in *error when given.
    static Socket CreateTcp(AddressFamily family, SocketError* error = nullptr);

    bool IsValid() const { return fd_ >= 0; }
    int NativeHandle() const { return fd_; }
    AddressFamily Family() const { return family_; }

    SocketError SetBlocking(bool blocking);
    SocketError SetNoDelay(bool noDelay);
    SocketError SetReuseAddress(bool reuse);
    // Linger on with 0 seconds makes Close reset the connection instead of a graceful end.
    SocketError SetLinger(bool enabled, int seconds);

    // Starts connecting. On a non-blocking socket the usual answer is WouldBlock (the connect
    // goes on in the background; watch it with Poll or CheckConnect). Success when the
    // connection completed at once.
    SocketError Connect(const IpAddress& address, std::uint16_t port);
    // For a non-blocking connect in progress: still pending, connected, or failed with the
    // reason in *error. Reading the failure clears it from the socket.
    ConnectStatus CheckConnect(SocketError* error = nullptr);

    // Waits up to timeoutMicros (0 = just look, negative = forever) for the condition.
    // Returns false on timeout and on an invalid socket.
    bool Poll(int timeoutMicros, SelectMode mode) const;

    // One send call; may move fewer bytes than offered.
    IoResult Send(const void* data, std::size_t size);
    // One receive call into `buffer`.
    IoResult Receive(void* buffer, std::size_t size);

    SocketError Shutdown(SocketShutdown how);
    // Closes the descriptor; errors from the close are ignored. Safe to call twice.
    void Close();

    // Server side, used by local peers (tests, the development server).
    SocketError Bind(const IpAddress& address, std::uint16_t port);
    SocketError Listen(int backlog);
    // One pending connection, or an invalid socket with the reason (WouldBlock when none is
    // waiting on a non-blocking listener).
    Socket Accept(SocketError* error = nullptr);
    // Bound port (what the OS chose after binding to port 0), or 0 on error.
    std::uint16_t LocalPort() const;
    std::optional<IpAddress> RemoteAddress() const;

    // A bound, listening TCP socket on `address`:`port` (0 = OS-chosen), or invalid.
    static Socket ListenTcp(const IpAddress& address, std::uint16_t port = 0, int backlog = 16,
                            SocketError* error = nullptr);

  private:
    explicit Socket(int fd, AddressFamily family) : fd_(fd), family_(family) {}
    int fd_ = -1;
    AddressFamily family_ = AddressFamily::Unspecified;
};

}  // namespace base
