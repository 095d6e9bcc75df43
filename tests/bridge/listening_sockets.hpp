#pragma once
// The listening TCP sockets of the machine on one port, as the system lists them: Linux's
// /proc/net/tcp and tcp6, Windows's TCP tables (which Wine fills from the same files).
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// iphlpapi.h needs the types of winsock2.h.
#include <iphlpapi.h>
#else
#include <fstream>
#include <sstream>
#endif

namespace velmorin::bridge::testing {

struct Listener {
  bool ipv6 = false;
  std::string address;  // IPv4 as dotted text; IPv6 as "v6"
};

#ifdef _WIN32
inline std::vector<Listener> listenersOnPort(int port) {
  std::vector<Listener> out;
  ULONG size = 0;
  GetTcpTable(nullptr, &size, FALSE);
  std::vector<char> buf(size + 4096);
  size = static_cast<ULONG>(buf.size());
  auto* table = reinterpret_cast<MIB_TCPTABLE*>(buf.data());
  if (GetTcpTable(table, &size, FALSE) == NO_ERROR) {
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const auto& row = table->table[i];
      if (row.dwState != MIB_TCP_STATE_LISTEN || ntohs(u_short(row.dwLocalPort)) != port) continue;
      const auto a = reinterpret_cast<const unsigned char*>(&row.dwLocalAddr);
      char text[32];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
      out.push_back({false, text});
    }
  }
  size = 0;
  GetTcp6Table(nullptr, &size, FALSE);
  std::vector<char> buf6(size + 4096);
  size = static_cast<ULONG>(buf6.size());
  auto* table6 = reinterpret_cast<MIB_TCP6TABLE*>(buf6.data());
  if (GetTcp6Table(table6, &size, FALSE) == NO_ERROR) {
    for (DWORD i = 0; i < table6->dwNumEntries; ++i) {
      const auto& row = table6->table[i];
      if (row.State == MIB_TCP_STATE_LISTEN && ntohs(u_short(row.dwLocalPort)) == port) {
        out.push_back({true, "v6"});
      }
    }
  }
  return out;
}
#else
inline std::vector<Listener> listenersOnPort(int port) {
  // Each line: slot, local address (hex, network order) and port, remote, state; 0A is
  // LISTEN.
  std::vector<Listener> out;
  char want[16];
  std::snprintf(want, sizeof want, ":%04X", port);
  for (bool ipv6 : {false, true}) {
    std::ifstream tcp(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
      std::istringstream in(line);
      std::string slot, local, remote, state;
      in >> slot >> local >> remote >> state;
      if (state != "0A" || !local.ends_with(want)) continue;
      if (ipv6) {
        out.push_back({true, "v6"});
        continue;
      }
      unsigned int raw = std::stoul(local.substr(0, 8), nullptr, 16);  // little-endian host
      char text[32];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", raw & 255, (raw >> 8) & 255,
                    (raw >> 16) & 255, raw >> 24);
      out.push_back({false, text});
    }
  }
  return out;
}
#endif

}  // namespace velmorin::bridge::testing
