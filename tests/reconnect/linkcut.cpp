/*
 * Runs a poll loop in a thread of its own that passes bytes between clients on a loopback port and
 * the server. Each accepted client gets its own connection to the server, kept together as a Link
 * until either side ends or a cut closes both. The caller and the loop talk through atomics: an
 * order goes in by m_cut, which the loop takes with the next bytes from a client, and m_hasCut
 * reports back once the link is closed.
 */
#include "linkcut.h"

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool sendAll(int socket, const char* data, ssize_t size)
{
    // send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of a SIGPIPE that would end the test
    // process.
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

struct Link
{
    int client = -1;
    int server = -1;
    bool holding = false;         // the server's answers are held back, to be cut
    Clock::time_point lastHeld{}; // when the last held answer arrived
    bool heldAny = false;
    bool heldForGood = false; // held without a cut

    void close()
    {
        for (int* socket : {&client, &server}) {
            if (*socket >= 0) {
                ::shutdown(*socket, SHUT_RDWR);
                ::close(*socket);
                *socket = -1;
            }
        }
    }
};

} // namespace

LinkCut::LinkCut(int serverPort)
    : m_serverPort(serverPort), m_deadline(Clock::now() + std::chrono::minutes(3))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    sockaddr_in address = loopback(0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0)
        qFatal("LinkCut: cannot listen on the loopback interface");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The thread starts last, once the listener and m_port are set, because run() uses the
    // listener at once.
    m_thread = std::thread([this] { run(); });
}

LinkCut::~LinkCut()
{
    // The loop sees the flag within one poll timeout, about 20 ms. The listener is closed only
    // after the join, as the loop still polls it until then.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

void LinkCut::run()
{
    std::vector<Link> links;
    char buffer[65536];
    while (!m_stop && Clock::now() < m_deadline) {
        std::vector<pollfd> polled{{m_listener, POLLIN, 0}};
        for (const Link& link : links) {
            polled.push_back({link.client, POLLIN, 0});
            polled.push_back({link.server, POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), 20) < 0)
            break;
        if (polled[0].revents & POLLIN) {
            Link link;
            link.client = ::accept(m_listener, nullptr, nullptr);
            link.server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in server = loopback(m_serverPort);
            if (link.client >= 0 && link.server >= 0 &&
                ::connect(link.server, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
                links.push_back(link);
            else
                link.close();
        }
        // A link accepted in this pass has no entries in polled yet. With one old link polled
        // holds 3 entries, so i = 1 fails the test (4 < 3) and waits for the next pass.
        for (size_t i = 0; i < links.size() && 1 + 2 * i + 1 < polled.size(); ++i) {
            Link& link = links[i];
            if (link.client >= 0 && (polled[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t size = ::recv(link.client, buffer, sizeof buffer, 0);
                // The exchange takes the order once, so one link alone is cut. An end of stream or
                // an error leaves the order waiting for a real request.
                const Cut cut = size > 0 ? m_cut.exchange(Cut::None) : Cut::None;
                if (cut == Cut::BeforeRequest) {
                    link.close();
                    m_hasCut = true;
                } else {
                    // The request itself is still forwarded; only what the server sends from now
                    // on is held. HoldAnswers also sets heldForGood, which keeps the quiet check
                    // below from closing the link.
                    link.holding = link.holding || cut == Cut::AfterAnswer || cut == Cut::HoldAnswers;
                    link.heldForGood = link.heldForGood || cut == Cut::HoldAnswers;
                    if (size <= 0 || !sendAll(link.server, buffer, size))
                        link.close();
                }
            }
            if (link.server >= 0 && (polled[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t size = ::recv(link.server, buffer, sizeof buffer, 0);
                if (size > 0 && link.holding) {
                    link.heldAny = true;
                    link.lastHeld = Clock::now();
                } else if (size <= 0 || !sendAll(link.client, buffer, size)) {
                    link.close();
                }
            }
            // The whole answer has arrived once the server has been quiet for a moment.
            if (link.holding && !link.heldForGood && link.heldAny &&
                Clock::now() - link.lastHeld > std::chrono::milliseconds(300)) {
                link.close();
                m_hasCut = true;
            }
        }
        // Closed links are erased only after the pass, since the indexes into polled must match
        // links until then.
        std::erase_if(links, [](const Link& link) { return link.client < 0; });
    }
    for (Link& link : links)
        link.close();
}
