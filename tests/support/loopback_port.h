#pragma once
// A TCP port on 127.0.0.1 for tests of what connects: bound to a free port but not listening (a connection is
// refused) until it is opened.
#include <string>

namespace qo::test {

class LoopbackPort {
public:
    LoopbackPort();
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    // From now on connections are accepted by the system (and queued for accept_one).
    void open();
    // Takes the next connection made to the open port and closes it; false when none came before the hang guard.
    bool accept_one();
    // "127.0.0.1:<port>".
    std::string endpoint() const;

private:
    int fd_;
    int port_ = 0;
};

}  // namespace qo::test
