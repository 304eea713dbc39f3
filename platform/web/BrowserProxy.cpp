// The proxy address the browser's pages are given: one on this machine that
// refuses every connection.
#include "platform/web/Browser.h"

#include "platform/base/Trace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace web {

std::string Browser::refusingProxy() {
    static const std::string address = [] {
        // Never closed: the port stays this process's for its whole life.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0 || ntohs(at.sin_port) == 0) {
            TRACE("no port for the refusing proxy: %s", std::strerror(errno));
            if (fd >= 0) ::close(fd);
            return std::string();
        }
        return "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    }();
    return address;
}

} // namespace web
