#pragma once

#include <QMetaType>

#include <atomic>
#include <chrono>
#include <thread>

// A proxy on the loopback interface in front of the database server, in a thread of its own: it
// forwards every connection both ways and, on command, cuts the connection that sends the next
// request. The cut comes either before the server receives that request, or after the server answered
// it, the answer held back from the client. Or the answers are held back for good, the link left open:
// a server that stops answering. It stops after a few minutes whatever happens, so that a
// broken test cannot leave it running.
class LinkCut
{
public:
    enum class Cut
    {
        None,
        BeforeRequest,
        AfterAnswer,
        HoldAnswers, // the server's answers from the next request on never reach the client
    };

    explicit LinkCut(int serverPort = 3050);
    ~LinkCut();
    LinkCut(const LinkCut&) = delete;
    LinkCut& operator=(const LinkCut&) = delete;

    int port() const { return m_port; }
    void cutAtNextRequest(Cut how) { m_cut = how; }
    bool hasCut() const { return m_hasCut; }

private:
    void run();

    const int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<Cut> m_cut{Cut::None};
    std::atomic<bool> m_hasCut{false};
    std::atomic<bool> m_stop{false};
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

// Declared with the type, before a test's data table uses it.
Q_DECLARE_METATYPE(LinkCut::Cut)
