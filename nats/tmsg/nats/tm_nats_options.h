/// How a Tm_nats_service and a Tm_nats_caller connect to NATS servers.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "tmsg/export.h"
#include "tmsg/value/tm_exception.h"
#include "tmsg/value/tm_limits.h"

/// A connection cannot be made, or an option is invalid. what() names the server, and has the text
/// of libnats.
class TMSG_API Tm_nats_exception : public Tm_exception {
public:
    explicit Tm_nats_exception(std::string const& text);
    Tm_nats_exception(Tm_nats_exception const&) = default;
    Tm_nats_exception& operator=(Tm_nats_exception const&) = default;
    ~Tm_nats_exception() override;
};

/// Empty texts mean that libnats uses its own default.
struct Tm_nats_connection {
    using milliseconds = std::chrono::milliseconds;

    /// libnats learns the other servers of a cluster from the first one that it reaches. An address
    /// may have the form `nats://USER:PASSWORD@HOST:PORT`. Error texts leave out the user.
    std::vector<std::string> servers = {"nats://127.0.0.1:4222"};
    /// The name of the connection in the reports of the servers.
    std::string name;

    std::string user;
    std::string password;
    std::string token;
    /// A file with a JSON web token and its seed, as `nsc` writes it.
    std::string credentials_file;

    /// The connection uses TLS when this is true, and when any of the files is named. The
    /// certificate and the key belong together.
    bool use_tls = false;
    std::string ca_file;
    std::string certificate_file;
    std::string key_file;
    std::string expected_host;

    /// Inboxes have names below this one. Permissions of a server can grant just them.
    std::string inbox_prefix = "_INBOX";

    milliseconds connect_timeout{2000};
    /// The time between two tries of libnats to connect to the same server again. It gives up only
    /// when a server refuses user, token or credentials twice in a row. Then is_connected() stays
    /// false.
    milliseconds reconnect_pause{250};
    /// The connection counts as lost when the server takes no bytes for this time.
    milliseconds write_timeout{1000};
    /// The time between two pings. The connection counts as lost when two had no answer.
    milliseconds ping_interval{10000};
    /// Each payload goes to the socket at once. Otherwise libnats gathers what comes within a
    /// millisecond. Then many calls at a time take less processor time, and one call takes longer.
    bool send_at_once = true;
};

/// How messages travel that are larger than one payload. docs/scaling.md describes it.
struct Tm_nats_transfer_options {
    /// The most bytes of a chunk. The payload limit of the server and Tm_header::MAX_LENGTH lower
    /// it.
    std::size_t chunk_size = 256UL * 1024;
    /// The most chunks that are under way to this side for one message. 1 to 1000.
    unsigned int window = 8;
    /// A peer that says nothing for this time counts as gone.
    std::chrono::milliseconds silence{2000};
    /// For each message that arrives.
    Tm_limits limits;
};
