#include "services/rooms/AddressBan.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace bs {

bool AddressBan::Ban(uint32_t address, uint32_t untilMs) {
    auto it = until.find(address);
    if (it != until.end()) {
        it->second = untilMs;
        return true;
    }
    if (until.size() >= most) return false;
    until.emplace(address, untilMs);
    Attach();
    return true;
}

std::vector<uint32_t> AddressBan::Lift(uint32_t nowMs) {
    std::vector<uint32_t> lifted;
    // Unsigned difference: due when the deadline is not ahead of now (the clock may wrap).
    std::erase_if(until, [&](const auto& entry) {
        if (nowMs - entry.second >= 0x80000000u) return false;
        lifted.push_back(entry.first);
        return true;
    });
    if (!lifted.empty()) Attach();
    return lifted;
}

void AddressBan::Attach() {
    if (socket < 0) return;
    if (until.empty()) {
        // The system reads an int's worth of the option, though it uses none of it.
        const int unused = 0;
        if (filtering && setsockopt(socket, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused) != 0)
            spdlog::error("rooms: the socket filter could not be taken off: {}", std::strerror(errno));
        filtering = false;
        return;
    }
    // Load the source address from the IP header, then one comparison a banned address, each
    // followed by its own drop (so every jump is short), and take whatever is left.
    std::vector<sock_filter> code;
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF + 12)));
    for (const auto& [address, due] : until) {
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(address), 0, 1));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu));
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    filtering = setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
    if (!filtering && !warned) {
        warned = true;
        spdlog::warn("rooms: the system refused a socket filter ({}); banned addresses are dropped as read",
                     std::strerror(errno));
    }
}

}  // namespace bs
